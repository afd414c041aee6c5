// "О программе...": its texts, the version, the JPEG picture decoded by
// libjpeg, and the click anywhere that closes it.
#include "ui/about/TxAbout.h"

#include "tests/ui/QtPrinters.h"
#include "tests/fakes/RowNames.h"
#include "ui/about/AboutPicture.h"
#include "ui/about/JpegImage.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace korvane;

namespace {

// The dialog is never shown here, so only the widgets' texts and states are read.
TEST(AboutBox, ShowsTheProductItsVersionAndTheDescription)
{
    TfrmAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("О программе..."));
    EXPECT_EQ(about.Label2()->text(), QStringLiteral("Korvane"));
    EXPECT_EQ(about.ProductName()->text(), QStringLiteral("Версия 2.1"));
    // The memo is split on '\n' and compared line by line, so every stored line must match
    // exactly, trailing spaces included; a change in wrapping or a trimmed space fails the test.
    EXPECT_EQ(about.Memo1()->toPlainText().split(u'\n'),
              (QStringList{"Korvane - программа связи персональных ", "компьютеров по ТЛГ-каналу. Эта ",
                           "программа позволяет связаться по ", "телеграфному каналу с любым ",
                           "аналогичным устройством или телетайпом."}));
    EXPECT_FALSE(about.Memo1()->isEnabled());
    EXPECT_TRUE(about.Memo1()->isReadOnly());
    // The ownership and contact lines name the project and nothing else.
    for (QLabel* l : {about.Copyright(), about.Mail(), about.Web()})
        EXPECT_TRUE(l->text().contains(QStringLiteral("Korvane 2"))) << l->text().toStdString();
}

// Compares the dialog's picture with a separate decode of the same embedded bytes, so scaling,
// cropping or a colour change in the dialog would fail the test.
TEST(AboutBox, ThePictureIsTheBuiltInJpegDecoded)
{
    const QByteArray jpeg(reinterpret_cast<const char*>(AboutPictureJpeg), qsizetype(AboutPictureJpegSize));
    // ASSERT ends the test at once if the embedded data does not begin with the JPEG
    // start-of-image marker, since decoding it would prove nothing.
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8\xFF"));
    const QImage picture = DecodeJpeg(jpeg);
    EXPECT_EQ(picture.size(), QSize(234, 141));
    TfrmAbout about;
    EXPECT_EQ(about.Image1()->pixmap().size(), QSize(234, 141));
    // QImage equality also compares the format, so the pixmap is converted to RGB888 and
    // DecodeJpeg's result must be RGB888 as well.
    EXPECT_EQ(about.Image1()->pixmap().toImage().convertToFormat(QImage::Format_RGB888), picture);
}

// Empty input, plain text, and a stream that has the marker but a broken header must each give a
// null QImage rather than a partial picture.
TEST(AboutBox, AJpegThatIsNotOneDecodesToNothing)
{
    EXPECT_TRUE(DecodeJpeg({}).isNull());
    EXPECT_TRUE(DecodeJpeg("not a picture at all").isNull());
    EXPECT_TRUE(DecodeJpeg(QByteArray("\xFF\xD8\xFF\xE0 broken header")).isNull());
}

// JPEG is lossy, so after a round trip at quality 95 each channel may drift by up to 6; the centre
// pixel (20,15) of a flat fill is checked.
TEST(AboutBox, EncodedAndDecodedAgainAPictureKeepsItsSizeAndColours)
{
    QImage image(40, 30, QImage::Format_RGB888);
    image.fill(QColor(200, 40, 40));
    const QImage back = DecodeJpeg(EncodeJpeg(image, 95));
    ASSERT_EQ(back.size(), image.size());
    const QColor c = back.pixelColor(20, 15);
    EXPECT_NEAR(c.red(), 200, 6);
    EXPECT_NEAR(c.green(), 40, 6);
    EXPECT_NEAR(c.blue(), 40, 6);
}

// Pairs a readable name with a getter for one widget, so a single parameterized test clicks each
// part; PrintTo shows the name when a case fails.
struct Part {
    const char* name;
    std::function<QWidget*(TfrmAbout&)> widget;
    friend void PrintTo(const Part& c, std::ostream* os) { *os << c.name; }
};

class AboutBoxClick : public ::testing::TestWithParam<Part> {};

TEST_P(AboutBoxClick, AClickOnAnyPartClosesTheBox)
{
    TfrmAbout about;
    about.show();
    ASSERT_TRUE(about.isVisible());
    QWidget* w = GetParam().widget(about);
    // Clicks at (5,5) in the widget's own coordinates with no modifiers; the Accepted result shows
    // the box closes by accepting, not by rejecting.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(about.isVisible()) << GetParam().name;
    EXPECT_EQ(about.result(), QDialog::Accepted) << GetParam().name;
}

// For Memo1 the viewport is clicked, because a QPlainTextEdit receives mouse input through its
// viewport; Web stands for all contact lines.
INSTANTIATE_TEST_SUITE_P(
    Parts, AboutBoxClick,
    ::testing::Values(Part{"form", [](TfrmAbout& a) -> QWidget* { return &a; }},
                      Part{"Panel1", [](TfrmAbout& a) -> QWidget* { return a.Panel1(); }},
                      Part{"ProgramIcon", [](TfrmAbout& a) -> QWidget* { return a.ProgramIcon(); }},
                      Part{"Label2", [](TfrmAbout& a) -> QWidget* { return a.Label2(); }},
                      Part{"Memo1", [](TfrmAbout& a) -> QWidget* { return a.Memo1()->viewport(); }},
                      Part{"Image1", [](TfrmAbout& a) -> QWidget* { return a.Image1(); }},
                      Part{"Panel2", [](TfrmAbout& a) -> QWidget* { return a.Panel2(); }},
                      Part{"Panel3", [](TfrmAbout& a) -> QWidget* { return a.Panel3(); }},
                      Part{"a contact line", [](TfrmAbout& a) -> QWidget* { return a.Web(); }}),
    korvane::test::PrintedName());

} // namespace
