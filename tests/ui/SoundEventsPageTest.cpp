/*
 * Tests the sound-events settings page. The fixture builds the page over a fake wave player, tone
 * output, clock and file chooser, in a temporary application folder that has a wavs subfolder,
 * then fills the tree. Tests drive the page through selection, typed text, double clicks and the
 * browse and test actions. The global driver modes are saved first and put back afterwards,
 * because SoundCardMode decides whether the name box edits an event's wave file (sound card) or
 * its melody (speaker). Page index 0 is the root item and indexes 1 to 10 are its children, so
 * page event i is stored in slot i-1.
 */
#include "ui/settings/SoundEventsPage.h"

#include "protocols/DefaultProtocols.h"
#include "protocols/DriverModes.h"
#include "support/Tunes.h"

#include "tests/fakes/FakeClock.h"
#include "tests/fakes/FakeToneOutput.h"
#include "tests/fakes/FakeWavePlayer.h"
#include "tests/ui/FakeFileChooser.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace korvane;
using korvane::test::FakeClock;
using korvane::test::FakeFileChooser;
using korvane::test::FakeToneOutput;
using korvane::test::FakeWavePlayer;

namespace {

using Sounds = std::array<TSoundEntry, TChannelOptions::kSoundCount>;

// Builds one stored sound record from plain values; the tests read the names back through
// Melody.text() and WavFile.text().
TSoundEntry Entry(std::uint8_t enabled, const QString& melody, const QString& wav, std::uint8_t loop = 0)
{
    TSoundEntry e;
    e.Enabled = enabled;
    e.Loop = loop;
    e.Melody.setText(melody);
    e.WavFile.setText(wav);
    return e;
}

class SoundEventsPageTest : public ::testing::Test {
protected:
    // The output mode is set in GlobalModes before the page is built and filled, so the page is
    // created under that mode; the earlier modes are copied first so the destructor can restore
    // them.
    explicit SoundEventsPageTest(bool soundCard = true)
    {
        saved_ = GlobalModes;
        GlobalModes.SoundCardMode = soundCard ? 1 : 0;
        // appDir ends with a slash, so appDir + "wavs" is the wavs folder the browse test expects
        // as the chooser's start folder.
        appDir = dir.path() + QLatin1Char('/');
        QDir(dir.path()).mkdir(QStringLiteral("wavs"));
        page = std::make_unique<TSoundEventsPage>(
            TSoundEventsPage::Environment{&waves, &tunes, &files, appDir});
        page->FillSoundTree();
    }
    ~SoundEventsPageTest() override { GlobalModes = saved_; }

    // Index 0 selects the root and index n selects the root's child n-1, which matches the
    // numbering that Record and ShowsOn use.
    void Select(int index)
    {
        QTreeWidgetItem* root = page->SoundTreeView()->topLevelItem(0);
        page->SoundTreeView()->setCurrentItem(index == 0 ? root : root->child(index - 1));
    }
    // Replaces the box's whole text as a user would: select all, one Backspace, then one key click
    // per character. This way the page's edit handlers see real key input and set
    // FSoundNameChanged.
    void TypeName(const QString& text)
    {
        QLineEdit* edit = page->NameComboBox()->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    TDriverModes saved_;
    QTemporaryDir dir;
    QString appDir;
    FakeWavePlayer waves;
    FakeClock clock;
    FakeToneOutput tone{clock};
    // The player's wait callback advances the fake clock instead of sleeping, always by at least 1
    // ms; a request for 0 ms still moves time 1 ms forward.
    TunePlayer tunes{tone, clock, [this](std::uint32_t ms) { clock.advance(std::max<std::uint32_t>(ms, 1)); }};
    FakeFileChooser files;
    std::unique_ptr<TSoundEventsPage> page;
};

// The same fixture with SoundCardMode 0, so the name box edits melodies.
class SpeakerSoundPageTest : public SoundEventsPageTest {
protected:
    SpeakerSoundPageTest() : SoundEventsPageTest(false) {}
};

// Each child i is checked against DefaultSoundEntry slot i, reached as page index i+1.
TEST_F(SoundEventsPageTest, TreeHoldsTheRootAndTheTenEventsAllOn)
{
    QTreeWidget* tree = page->SoundTreeView();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("Прием-передача"));
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(tree->currentItem(), root);
    const QStringList names = {
        "Начало передачи", "Окончание передачи", "Успешное окончание передачи", "Начало приема",
        "Окончание приема", "Переход в \"Диалог\"", "Переход в \"Контроль\"", "Прием-передача",
        "Ожидание", "Авария",
    };
    ASSERT_EQ(root->childCount(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(root->child(i)->text(0), names[i]);
        EXPECT_TRUE(page->ShowsOn(i + 1));
        EXPECT_EQ(page->Record(i + 1).WavFile, DefaultSoundEntry()[std::size_t(i)].WavFile.text());
        EXPECT_EQ(page->Record(i + 1).Melody, DefaultSoundEntry()[std::size_t(i)].Melody.text());
    }
    EXPECT_EQ(page->SoundLabel()->text(), QStringLiteral("Имя"));
    EXPECT_EQ(page->ExploreButton()->text(), QStringLiteral("Обзор..."));
}

TEST_F(SpeakerSoundPageTest, LabelNamesTheMelodyInSpeakerMode)
{
    EXPECT_EQ(page->SoundLabel()->text(), QStringLiteral("Условная запись мелодии"));
}

// storedEnabled is the Enabled value expected after StoreSounds, which can differ from the loaded
// enabled flag.
struct StoreCase {
    bool soundCard;
    std::uint8_t enabled;
    const char* melody;
    const char* wav;
    std::uint8_t storedEnabled;
};

// An event is stored on only when it is enabled and the name used by the current mode is not
// empty. With a card, melody "asd" and no wav are stored as 0; with the speaker, the same entry is
// stored as 1. Both names are stored as they are in either case.
TEST(SoundEventsStore, AnEventWithoutANameForTheOutputModeIsStoredOff)
{
    const TDriverModes saved = GlobalModes;
    const std::vector<StoreCase> cases = {
        {true, 1, "asd", "", 0},  {true, 1, "", "tick.wav", 1}, {true, 0, "asd", "tick.wav", 0},
        {false, 1, "", "tick.wav", 0}, {false, 1, "asd", "", 1}, {false, 0, "asd", "x.wav", 0},
    };
    FakeFileChooser files;
    for (const StoreCase& c : cases) {
        SCOPED_TRACE(std::string(c.soundCard ? "card " : "speaker ") + c.melody + "/" + c.wav);
        GlobalModes.SoundCardMode = c.soundCard;
        // A null wave player and null tune player are enough here, because nothing is played.
        TSoundEventsPage page({nullptr, nullptr, &files, QStringLiteral("/tmp/")});
        page.FillSoundTree();
        Sounds in{};
        // Slot 3 is page event 4; every other slot stays default-constructed.
        in[3] = Entry(c.enabled, QString::fromUtf8(c.melody), QString::fromUtf8(c.wav), 1);
        page.LoadSounds(in);
        EXPECT_EQ(page.ShowsOn(4), c.enabled != 0);
        Sounds out{};
        out[3].Loop = 1;
        page.StoreSounds(out);
        EXPECT_EQ(out[3].Enabled, c.storedEnabled);
        EXPECT_EQ(out[3].Melody.text(), QString::fromUtf8(c.melody));
        EXPECT_EQ(out[3].WavFile.text(), QString::fromUtf8(c.wav));
        EXPECT_EQ(out[3].Loop, 1); // not touched
    }
    // A plain TEST has no fixture destructor, so the modes are put back by hand.
    GlobalModes = saved;
}

// A typed name is held in the box until the selection moves. It then goes to the event that was
// selected while typing (2), not to the newly selected one (5), and the changed flag is cleared.
TEST_F(SoundEventsPageTest, TypedNameGoesToTheEventSelectedWhileTyping)
{
    Select(2);
    EXPECT_EQ(page->NameComboBox()->currentText(), QStringLiteral("Birds_end.wav"));
    TypeName(QStringLiteral("new.wav"));
    EXPECT_TRUE(page->FSoundNameChanged);
    Select(5);
    EXPECT_EQ(page->Record(2).WavFile, QStringLiteral("new.wav"));
    EXPECT_EQ(page->Record(5).WavFile, QStringLiteral("ring.wav"));
    EXPECT_EQ(page->NameComboBox()->currentText(), QStringLiteral("ring.wav"));
    EXPECT_FALSE(page->FSoundNameChanged);

    // Leaving the box stores too, cut to 255 characters.
    TypeName(QString(300, QLatin1Char('w')));
    // The focus-out event is sent straight to the box, so no window needs real focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(page->NameComboBox(), &out);
    EXPECT_EQ(page->Record(5).WavFile, QString(255, QLatin1Char('w')));
    // Page event 5 lands in slot 4 and page event 2 lands in slot 1.
    Sounds stored{};
    page->StoreSounds(stored);
    EXPECT_EQ(stored[4].WavFile.text(), QString(255, QLatin1Char('w')));
    EXPECT_EQ(stored[1].WavFile.text(), QStringLiteral("new.wav"));
}

// In speaker mode the box shows and edits the melody. The event's wave file stays as it was, and
// browsing is turned off while testing stays on.
TEST_F(SpeakerSoundPageTest, SpeakerModeEditsTheMelody)
{
    Select(1);
    EXPECT_EQ(page->NameComboBox()->currentText(), QStringLiteral(">asdfghj"));
    TypeName(QStringLiteral("gfd"));
    Select(3);
    EXPECT_EQ(page->Record(1).Melody, QStringLiteral("gfd"));
    EXPECT_EQ(page->Record(1).WavFile, QStringLiteral("Birds_begin.wav"));
    EXPECT_FALSE(page->SndFindFileAction()->isEnabled()); // no browsing for melodies
    EXPECT_TRUE(page->SoundChkAction()->isEnabled());
}

// A double click toggles the current event. While an event is off, its test action, browse action,
// name box and label are disabled, and it is stored with Enabled 0.
TEST_F(SoundEventsPageTest, DoubleClickTogglesAndAnEventOffCannotBeEditedTestedOrBrowsed)
{
    Select(4);
    EXPECT_TRUE(page->SoundChkAction()->isEnabled());
    EXPECT_TRUE(page->SndFindFileAction()->isEnabled());
    EXPECT_TRUE(page->NameComboBox()->isEnabled());
    page->SoundTreeViewDblClick();
    EXPECT_FALSE(page->ShowsOn(4));
    EXPECT_EQ(page->Record(4).Enabled, 0);
    EXPECT_FALSE(page->SoundChkAction()->isEnabled());
    EXPECT_FALSE(page->SndFindFileAction()->isEnabled());
    EXPECT_FALSE(page->NameComboBox()->isEnabled());
    EXPECT_FALSE(page->SoundLabel()->isEnabled());
    Sounds stored{};
    page->StoreSounds(stored);
    EXPECT_EQ(stored[3].Enabled, 0);
    page->SoundTreeViewDblClick();
    EXPECT_TRUE(page->ShowsOn(4));
    page->StoreSounds(stored);
    EXPECT_EQ(stored[3].Enabled, 1);
}

// The root keeps its own name and on/off state on the page, but StoreSounds writes the same array
// before and after root edits.
TEST_F(SoundEventsPageTest, TheRootCanBeToggledAndNamedButIsNeverStored)
{
    Sounds before{};
    page->StoreSounds(before);
    Select(0);
    TypeName(QStringLiteral("root.wav"));
    page->StoreSoundName();
    page->SoundTreeViewDblClick();
    EXPECT_EQ(page->Record(0).WavFile, QStringLiteral("root.wav"));
    EXPECT_FALSE(page->ShowsOn(0));
    Sounds after{};
    page->StoreSounds(after);
    EXPECT_EQ(after, before);
}

// The chooser's answers are used one per call. A file inside appDir/wavs is stored as its bare
// name, and the test play rebuilds the full path from the wavs folder. A file elsewhere is stored
// and played by its full path.
TEST_F(SoundEventsPageTest, WaveChosenInTheWavsFolderIsStoredBare)
{
    Select(8);
    const QString wavs = appDir + QStringLiteral("wavs");
    files.answers = {wavs + QStringLiteral("/chime.wav"), QStringLiteral("/usr/share/sounds/far.wav")};
    page->SndFindFileActionExecute();
    // Only the first browse has run so far, so exactly one question was asked.
    ASSERT_EQ(files.asked.size(), 1u);
    EXPECT_EQ(files.asked[0].startDir, wavs);
    EXPECT_EQ(files.asked[0].filter, QStringLiteral("Wav files (*.wav)|*.WAV"));
    EXPECT_EQ(page->Record(8).WavFile, QStringLiteral("chime.wav"));
    EXPECT_EQ(page->NameComboBox()->currentText(), QStringLiteral("chime.wav"));

    page->SoundChkActionExecute();
    ASSERT_EQ(waves.played.size(), 1u);
    EXPECT_EQ(waves.played[0], (FakeWavePlayer::Play{wavs + QStringLiteral("/chime.wav"), false}));

    page->SndFindFileActionExecute();
    EXPECT_EQ(page->Record(8).WavFile, QStringLiteral("/usr/share/sounds/far.wav"));
    page->SoundChkActionExecute();
    EXPECT_EQ(waves.played.back().file, QStringLiteral("/usr/share/sounds/far.wav"));

    // Nothing chosen: the name stays.
    page->SndFindFileActionExecute();
    // The answer queue is used up, so nothing is chosen and the last stored name remains.
    EXPECT_EQ(page->Record(8).WavFile, QStringLiteral("/usr/share/sounds/far.wav"));
}

// The play button waits for nothing (no click handler runs the event
// loop): the first note sounds at once and the player's timer plays the
// rest of the melody.
TEST_F(SpeakerSoundPageTest, TestPlayOfAMelodyReturnsAtOnceAndPlaysOnTheTimer)
{
    // Page event 6 holds the melody noted in the comment on this line.
    Select(6); // ">asd<dsa"
    const std::uint64_t start = clock.tickMs();
    page->SoundChkActionExecute();
    // The clock only moves through the player's wait callback, so an unchanged tick shows that the
    // click never waited.
    EXPECT_EQ(clock.tickMs(), start) << "the click waited for the melody";
    EXPECT_TRUE(tone.sounding());
    EXPECT_FALSE(tunes.TuneDone());

    // qWaitFor runs the event loop for up to 10 s, so the player's timer can play the rest of the
    // melody.
    ASSERT_TRUE(QTest::qWaitFor([this] { return tunes.TuneDone(); }, 10000));
    EXPECT_FALSE(tone.sounding());
    // The fake tone output records six entries on its timeline for this melody.
    EXPECT_EQ(tone.timeline().size(), 6u);
    // In speaker mode a test play uses only the tone output; no wave is played.
    EXPECT_TRUE(waves.played.empty());
}

} // namespace
