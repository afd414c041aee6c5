// The telegram text keeps its fixed-pitch face on a machine whose font
// configuration maps an absent family elsewhere: once ImageMagick's fonts
// are installed, a family such as "Courier New" comes out in a serif face.
#include "tests/ui/ChannelWindowFixture.h"
#include "ui/telegrams/TxEdit.h"
#include "ui/telegrams/TxFileView.h"
#include "ui/telegrams/txViewJrn.h"

#include <QFontInfo>
#include <QPlainTextEdit>

using namespace korvane;

namespace {

class TypewriterFaceTest : public test::ChannelWindowFixture {
protected:
    void SetUp() override
    {
        // What such a machine does with the families it lacks.
        for (const char* absent : {"Courier New", "Courier"})
            QFont::insertSubstitution(QString::fromLatin1(absent), QStringLiteral("DejaVu Serif"));
        ChannelWindowFixture::SetUp();
    }
    void TearDown() override
    {
        ChannelWindowFixture::TearDown();
        for (const char* absent : {"Courier New", "Courier"})
            QFont::removeSubstitutions(QString::fromLatin1(absent));
    }

    static void ExpectTypewriterFace(const QWidget& text)
    {
        const QFontInfo face(text.font());
        EXPECT_EQ(face.family().toStdString(), "DejaVu Sans Mono");
        EXPECT_TRUE(face.fixedPitch());
    }
};

TEST_F(TypewriterFaceTest, TheTelegramTextsOfEveryWindowReadInTheSameFixedPitchFace)
{
    {
        SCOPED_TRACE("the channel window");
        ExpectTypewriterFace(*window->Memo());
    }
    {
        SCOPED_TRACE("the telegram editor");
        EditorEnvironment env;
        env.Box = &box;
        const TEditForm editor(env);
        ExpectTypewriterFace(*editor.Memo1());
    }
    {
        SCOPED_TRACE("the folder browser's viewer");
        FileViewEnvironment env;
        env.Box = &box;
        const TFileViewForm browser(env);
        ExpectTypewriterFace(*browser.FileRichEdit());
    }
    {
        SCOPED_TRACE("the journal view");
        const TViewJrnForm journal;
        ExpectTypewriterFace(*journal.RichEdit1());
    }
}

} // namespace
