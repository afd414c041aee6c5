// The telegram editor: its memo, line width, address-line check, saving and sending.
#include "ui/telegrams/TxEdit.h"

#include "platform/CodePages.h"
#include "platform/MessageBox.h"
#include "platform/SystemBeep.h"
#include "support/AddressCheck.h"
#include "support/FileError.h"
#include "support/OemText.h"
#include "support/UpperCase.h"
#include "ui/telegrams/EditorPrinting.h"
#include "platform/MessageCaptions.h"
#include "widgets/LayoutScale.h"
#include "widgets/TypewriterFont.h"
#include "ui/telegrams/PrintError.h"
#include "ui/mainwindow/StatusPanels.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace korvane {

// Address lines begin with '|', which is what InAddressBlock and WrapLongLines look for.
// InsertNumberLine puts this prefix and the number at the top of the text.
const QString TEditForm::NumberLinePrefix = QStringLiteral("|      #");

namespace {

// The characters the line width counts: everything typed but line ends and Backspace.
bool CountedChar(QChar c)
{
    // KeyPress checks the line length only for these characters, and only when Ctrl is not held.
    return c.isPrint() || c == u'\t';
}

} // namespace

// ---- TEditMemo ----

TEditMemo::TEditMemo(TEditForm& owner, QWidget* parent)
    : QPlainTextEdit(parent)
    , owner_(owner)
{
}

// Shift+Enter is fed back into this same method as a plain Enter, so it takes every step a plain
// Enter takes. After that the owner's KeyPress may consume the key. Otherwise the default editing
// runs, and if asked, a line break is added after the typed character.
void TEditMemo::keyPressEvent(QKeyEvent* event)
{
    // Shift+Enter would put a soft break inside the line; a telegram only
    // knows whole lines.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && event->modifiers() == Qt::ShiftModifier) {
        // The copy keeps the type, key, text, auto-repeat and count; only the modifiers change.
        QKeyEvent plain(event->type(), event->key(), Qt::NoModifier, event->text(), event->isAutoRepeat(),
                        static_cast<quint16>(event->count()));
        keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    bool breakAfter = false;
    if (owner_.KeyPress(event, breakAfter))
        return;
    QPlainTextEdit::keyPressEvent(event);
    if (breakAfter) {
        // The break comes after the character just inserted, so that character ends the full line
        // and the caret starts the next one.
        QTextCursor at = textCursor();
        at.insertBlock();
        setTextCursor(at);
    }
}

// ---- TEditForm ----

TEditForm::TEditForm(EditorEnvironment env, QWidget* parent)
    : QWidget(parent)
    , env_(std::move(env))
{
    // The memo sends every key press through this form's KeyPress.
    memo_ = new TEditMemo(*this);
    // The Exit action is shared and may be absent, so it is only hooked when present.
    if (env_.Actions.Exit) {
        // "Выход" stops at an editor whose save, asked for by its closing,
        // is still on its way to the disk: it goes on once the editor is closed.
        connect(env_.Actions.Exit, &QAction::triggered, this, [this] {
            if (saving_ && savingAfter_ == AfterSave::Close)
                exitAfterSave_ = true;
        });
    }
    memo_->setFont(TypewriterFont(11));
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const LayoutScale scale(this);
    // Panel 0 shows the telegram number and panel 1 the channel.
    status_ = new StatusPanels({scale.X(150), scale.X(150), scale.X(50)});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(memo_, 1);
    layout->addWidget(status_);

    BuildMenus();
    memo_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(memo_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        UpdateEditItems();
        popup_->exec(memo_->mapToGlobal(at));
    });

    SetMemoMargins();
    // Wide enough for a whole telegraph line of the memo's font.
    const int line = QFontMetrics(memo_->font()).horizontalAdvance(QString(LineWidth, u'Ш'))
                     + 2 * static_cast<int>(std::ceil(memo_->document()->documentMargin())) + 2 * memo_->frameWidth()
                     + memo_->verticalScrollBar()->sizeHint().width() + scale.X(6) + 4;
    resize(std::max(scale.X(600), line), scale.Y(400));
    // 0 means neither conversion has been done yet, so both are allowed.
    TranslState_ = 0;
    setFocusProxy(memo_);
}

TEditForm::~TEditForm() = default;

void TEditForm::BuildMenus()
{
    // Each action belongs to the form. Shortcuts are limited to the form and its children, so with
    // several editors open, Ctrl+S saves only the focused one.
    auto own = [this](const QString& text, auto slot, const QKeySequence& keys = {}) {
        auto* action = new QAction(text, this);
        if (!keys.isEmpty()) {
            action->setShortcut(keys);
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(action);
        }
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // Shared actions that are not provided are left out of the menu.
    auto add = [](QMenu* menu, QAction* action) {
        if (action)
            menu->addAction(action);
    };
    const EditorActions& a = env_.Actions;

    fileMenu_ = new QMenu(QStringLiteral("&Файл"), this);
    add(fileMenu_, a.FileBrowser);
    fileMenu_->addAction(own(QStringLiteral("&Закрыть"), [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    }));
    fileMenu_->addAction(own(QStringLiteral("&Сохранить"), &TEditForm::Save1Click, QKeySequence(Qt::CTRL | Qt::Key_S)));
    fileMenu_->addAction(own(QStringLiteral("Сохранить &Как..."), &TEditForm::SaveAs1Click));
    fileMenu_->addSeparator();
    add(fileMenu_, a.Abonents);
    add(fileMenu_, a.Countries);
    fileMenu_->addSeparator();
    add(fileMenu_, a.DosPrint);
    add(fileMenu_, a.Print);
    fileMenu_->addAction(own(QStringLiteral("&Установки печати..."), &TEditForm::PrinterSetup));
    fileMenu_->addSeparator();
    add(fileMenu_, a.Exit);

    cut_ = own(QStringLiteral("Вырезать"), &TEditForm::CutToClipboard);
    copy_ = own(QStringLiteral("&Скопировать"), &TEditForm::CopyToClipboard);
    paste_ = own(QStringLiteral("Вклеить"), &TEditForm::PasteFromClipboard);
    delete_ = own(QStringLiteral("Удалить"), &TEditForm::Delete);
    send_ = EditAction(a.Send, own(QStringLiteral("Отправить"), &TEditForm::SendTelegram));

    editorMenu_ = new QMenu(QStringLiteral("&Редактор"), this);
    editorMenu_->addAction(EditAction(a.Cut, cut_));
    editorMenu_->addAction(EditAction(a.Copy, copy_));
    editorMenu_->addAction(EditAction(a.Paste, paste_));
    editorMenu_->addAction(EditAction(a.Delete, delete_));
    editorMenu_->addAction(own(QStringLiteral("&Выделить Все"), [this] { memo_->selectAll(); }));
    editorMenu_->addSeparator();
    editorMenu_->addAction(send_);
    editorMenu_->addSeparator();
    // The group makes the three alignments exclusive. Left is checked first, matching the
    // document's default.
    alignment_ = new QActionGroup(this);
    const std::pair<QString, Qt::Alignment> alignments[] = {
        {QStringLiteral("В&лево"), Qt::AlignLeft},
        {QStringLiteral("В&право"), Qt::AlignRight},
        {QStringLiteral("По &центру"), Qt::AlignHCenter},
    };
    for (const auto& [text, alignment] : alignments) {
        // The init-capture copies the alignment, because structured bindings cannot be captured
        // directly before C++20.
        QAction* item = own(text, [this, alignment = alignment] { SetAlignment(alignment); });
        item->setCheckable(true);
        item->setChecked(alignment == Qt::AlignLeft);
        alignment_->addAction(item);
        editorMenu_->addAction(item);
    }
    wordWrap_ = own(QStringLiteral("Перенос &слов"), &TEditForm::ToggleWordWrap);
    wordWrap_->setCheckable(true);
    editorMenu_->addAction(wordWrap_);
    editorMenu_->addAction(own(QStringLiteral("&Шрифт..."), &TEditForm::ChooseFont));
    // Enabled states are refreshed each time the menu opens.
    connect(editorMenu_, &QMenu::aboutToShow, this, &TEditForm::UpdateEditItems);

    popup_ = new QMenu(this);
    // The popup has its own cut, copy and paste actions, which UpdateEditItems updates together
    // with the editor menu's.
    popupCut_ = own(QStringLiteral("Вырезать"), &TEditForm::CutToClipboard);
    popupCopy_ = own(QStringLiteral("Скопировать"), &TEditForm::CopyToClipboard);
    popupPaste_ = own(QStringLiteral("Вклеить"), &TEditForm::PasteFromClipboard);
    popup_->addActions({popupCut_, popupCopy_, popupPaste_});
    popup_->addSeparator();
    winDos_ = own(QStringLiteral("Перекодировка WIN->DOS"), &TEditForm::TranslWIN_DOSClick);
    dosWin_ = own(QStringLiteral("Перекодировка DOS->WIN"), &TEditForm::TranslDOS_WINClick);
    popup_->addAction(winDos_);
    popup_->addAction(dosWin_);
    popup_->addSeparator();
    popup_->addAction(send_);
    connect(popup_, &QMenu::aboutToShow, this, &TEditForm::UpdateEditItems);
}

QString TEditForm::TelegramFileName(const QString& outgoingDir, int number)
{
    // The number is zero-padded to five digits: 42 gives TEL00042.TLG. Larger numbers simply get
    // more digits.
    return QDir(outgoingDir).filePath(QStringLiteral("TEL%1.TLG").arg(number, 5, 10, QChar(u'0')));
}

void TEditForm::OpenTelegram(const QString& fileName, int channel)
{
    // Only the path, title and channel are set; the memo's text is left as it is.
    FileName_ = fileName;
    setWindowTitle(fileName);
    SetChannel(channel);
}

void TEditForm::StartTelegram(const QString& fileName, int channel, const QString& number)
{
    OpenTelegram(fileName, channel);
    InsertNumberLine(number);
    // A fresh telegram with nothing but its address line has nothing to keep.
    memo_->document()->setModified(false);
}

void TEditForm::SetChannel(int channel)
{
    // An unchanged channel leaves panel 1 untouched.
    if (channel == Channel_)
        return;
    Channel_ = channel;
    status_->SetPanelText(1, QStringLiteral("Канал №%1").arg(channel));
}

// ---- Offsets and lines ----

int TEditForm::CaretOffset() const
{
    // Counts each line break as two characters, as CR LF in a file. With lines "ab" and "cde" and
    // the caret at the start of the third line: position 7 + block 2 = 9 = 2 + 2 + 3 + 2.
    const QTextCursor c = memo_->textCursor();
    return c.position() + c.blockNumber();
}

void TEditForm::SetCaretOffset(int offset)
{
    // Inverse of CaretOffset. Each line consumes its length plus 2. An offset falling between the
    // CR and the LF lands at the end of that line. A negative offset lands at the start of the
    // first line. One past the text goes to the end of the document. For example, with "ab" and
    // "cde", offset 9 gives 9 - 4 = 5, then 5 - 5 = 0, so the caret lands at the start of the
    // third line.
    QTextCursor c = memo_->textCursor();
    int position = memo_->document()->characterCount() - 1;
    for (QTextBlock b = memo_->document()->begin(); b.isValid(); b = b.next()) {
        const int length = static_cast<int>(b.text().size());
        if (offset <= length) {
            position = b.position() + std::max(offset, 0);
            break;
        }
        if (offset <= length + 1) { // between the CR and the LF
            position = b.position() + length;
            break;
        }
        offset -= length + 2;
    }
    c.setPosition(position);
    memo_->setTextCursor(c);
}

QStringList TEditForm::Lines() const
{
    const QString text = memo_->toPlainText();
    if (text.isEmpty())
        return {};
    // Empty text gives an empty list, not one empty line.
    QStringList lines = text.split(u'\n');
    // A line break at the very end does not start a line of its own.
    if (lines.size() > 1 && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

void TEditForm::SetLines(const QStringList& lines)
{
    // Equal lines do nothing, so an unchanged check neither marks the document modified nor adds
    // an undo step.
    if (lines == Lines())
        return;
    const int caret = CaretOffset();
    QString text = lines.join(u'\n');
    if (memo_->toPlainText().endsWith(u'\n'))
        text += u'\n';
    QTextCursor all(memo_->document());
    all.select(QTextCursor::Document);
    // The whole text is replaced in one cursor edit, which is a single undo step. The trailing
    // line break is kept. The caret returns to the same CR LF offset, not the same word.
    all.insertText(text);
    SetCaretOffset(caret);
}

int TEditForm::CaretLineIndex() const
{
    const QTextCursor c = memo_->textCursor();
    const QTextBlock block = c.block();
    // The empty block after a final line break, or a wholly empty memo, is no line in Lines(), so
    // it gives -1.
    if (!block.next().isValid() && block.text().isEmpty())
        return -1;
    return block.blockNumber();
}

// ---- Address lines and typing ----

void TEditForm::InsertNumberLine(const QString& number)
{
    const int caret = CaretOffset();
    QTextCursor start(memo_->document());
    start.movePosition(QTextCursor::Start);
    // The prefix, number and line break go in at the very top, before whatever is already there.
    start.insertText(NumberLinePrefix + number + u'\n');
    SkipLineFeed_ = true;
    // The new line is a change to a telegram already being written: closing
    // asks whether to keep it, as for any other change.
    SetCaretOffset(caret + static_cast<int>(NumberLinePrefix.size()) + 2);
    // Panel 0 shows the number inserted, even an empty one.
    status_->SetPanelText(0, QStringLiteral("Номер: %1").arg(number));
}

// Returns true when it has consumed the key. breakAfter is set only for a counted character and
// tells the memo to break the line after inserting it.
bool TEditForm::KeyPress(QKeyEvent* event, bool& breakAfter)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (ctrl && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        InsertNumberLine(QString());
        // The line feed that the key also types is dropped.
        SkipLineFeed_ = false;
        return true;
    }
    if (ctrl && event->key() == Qt::Key_F3) {
        CheckHeaderCommand();
        return true;
    }
    const QString text = event->text();
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    // A single key whose text starts with '\n' is dropped while the flag is set, and the flag is
    // then cleared.
    if (c == u'\n' && SkipLineFeed_) {
        SkipLineFeed_ = false;
        return true;
    }
    if (CountedChar(c) && !ctrl)
        breakAfter = CheckLineLength();
    return false;
}

bool TEditForm::CheckLineLength()
{
    // The length is taken before the new character goes in, and it is the whole line's length, not
    // the caret's column.
    const int index = CaretLineIndex();
    if (index < 0)
        return false;
    const int length = static_cast<int>(memo_->document()->findBlockByNumber(index).text().size());
    if (length >= BeepColumn && env_.Beep)
        env_.Beep->beep();
    // An address line stays whole, as the wrap before sending keeps it: a
    // break would cut a number in two.
    return length >= LineWidth - 1 && !InAddressBlock(index);
}

// The address block is the run of '|' lines from the top. A '|' line below any other line is not
// part of it.
bool TEditForm::InAddressBlock(int lineIndex) const
{
    for (QTextBlock block = memo_->document()->firstBlock(); block.isValid(); block = block.next()) {
        if (!block.text().startsWith(u'|'))
            return false;
        if (block.blockNumber() == lineIndex)
            return true;
    }
    return false;
}

bool TEditForm::WrapLongLines()
{
    QStringList lines = Lines();
    bool split = false;
    bool addressBlock = true;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // An address line stays whole, however long: a split would lose its numbers.
        addressBlock = addressBlock && lines[i].startsWith(u'|');
        if (addressBlock || lines[i].size() <= LineWidth)
            continue;
        lines.insert(i + 1, lines[i].mid(LineWidth));
        lines[i].truncate(LineWidth);
        split = true;
    }
    if (split)
        SetLines(lines);
    return split;
}

void TEditForm::CheckHeaderCommand()
{
    QStringList lines = Lines();
    int errPos = 0;
    // CheckHeader may rewrite the lines. They are put back even when an error is found, and errPos
    // is a CR LF offset for the caret.
    const HeaderErrorCode code = CheckHeader(lines, errPos, true);
    SetLines(lines);
    if (code != HeaderErrorCode::Correct) {
        SetCaretOffset(errPos);
        ShowHeaderError(code, FileName_, *env_.Box);
    }
}

void TEditForm::UpperCaseLines()
{
    QStringList lines = Lines();
    for (QString& line : lines)
        UpperCaseLine(line);
    SetLines(lines);
}

// ---- Writing ----

bool TEditForm::SaveTelegram(AfterSave after)
{
    if (saving_) {
        // One write at a time, each from what the one before left on disk.
        if (!saveAgain_ || after == AfterSave::Close)
            saveAgain_ = after;
        return false;
    }
    QStringList lines = Lines();
    int errPos = 0;
    const HeaderErrorCode code = CheckHeader(lines, errPos, true);
    SetLines(lines);
    if (code != HeaderErrorCode::Correct) {
        SetCaretOffset(errPos);
        ShowHeaderError(code, FileName_, *env_.Box);
        return false;
    }
    return WriteTelegram(false, after);
}

// The text on disk is the upper-cased lines, while the memo keeps what is shown. The bytes last
// written travel with the request only when the path is the one written last.
bool TEditForm::WriteTelegram(bool replace, AfterSave after)
{
    using Saved = TelegramRewrites::OperatorSaved;
    const QStringList shown = Lines();
    TelegramRewrites::OperatorSave save;
    save.path = FileName_;
    save.lines = shown;
    for (QString& line : save.lines)
        UpperCaseLine(line);
    save.own = FileName_ == writtenFile_;
    save.written = save.own ? writtenBytes_ : QByteArray();
    save.replace = replace;
    saving_ = true;
    savingAfter_ = after;
    written_ = false;
    // posting_ is true while Post runs. If the result arrives inside Post, TelegramWritten sets
    // written_ but does not close, and the true return lets the caller close. If it arrives later,
    // this returns false and TelegramWritten closes the editor itself.
    const bool wasPosting = std::exchange(posting_, true);
    TelegramRewrites::Post<Saved>(
        env_.Disk ? env_.Disk() : nullptr, this,
        [save] { return TelegramRewrites::SaveOperatorTelegram(DiskSteps(), save); },
        [this, path = save.path, shown, after](Saved saved) { TelegramWritten(saved, path, shown, after); });
    posting_ = wasPosting;
    return written_;
}

void TEditForm::TelegramWritten(const TelegramRewrites::OperatorSaved& saved, const QString& path,
                                const QStringList& shown, AfterSave after)
{
    using Result = TelegramRewrites::OperatorSaved::Result;
    // From here on a new write may start, including the rewrite or queued save below.
    saving_ = false;
    if (saved.result != Result::Written)
        exitAfterSave_ = false; // the editor stays open: so does the program
    QString question;
    switch (saved.result) {
    case Result::Written:
        writtenFile_ = path;
        writtenBytes_ = saved.bytes;
        written_ = true;
        // The editor shows what it wrote, the channel's marks included,
        // unless the operator has typed since.
        if (Lines() == shown) {
            SetLines(saved.lines);
            memo_->document()->setModified(false);
        }
        emit TelegramSaved(path);
        // Only a later result closes here; a result that arrived during Post is closed by the
        // caller instead.
        if (after == AfterSave::Close && !posting_) {
            // The exit request is used up here. It is run from the application on an empty timer,
            // because this editor may already be destroyed by then.
            const bool exitGoesOn = std::exchange(exitAfterSave_, false) && env_.ExitGoesOn;
            CloseEditor();
            if (exitGoesOn)
                QTimer::singleShot(0, QCoreApplication::instance(), env_.ExitGoesOn);
            return;
        }
        break;
    case Result::Failed:
        ShowMessage(*env_.Box, saved.error, MessageIcon::Error);
        // The text stays marked as changed, so closing asks again.
        memo_->document()->setModified(true);
        break;
    case Result::Exists:
        question = QStringLiteral("Файл %1 уже существует. Заменить его?").arg(path);
        break;
    case Result::Sent:
        question = QStringLiteral("Телеграмма %1 уже передана по всем адресам и перенесена в файл %2. "
                                  "Записать ее снова и передать повторно?")
                       .arg(path, QFileInfo(saved.filedAs).fileName());
        break;
    case Result::Changed:
        question = QStringLiteral("Файл %1 изменен после открытия в редакторе. Заменить его?").arg(path);
        break;
    }
    // Asked with nothing held: the write is over, and the next one is posted anew.
    if (!question.isEmpty()
        && ShowMessage(*env_.Box, question, MessageIcon::Question, MessageButtons::YesNo) == MessageResult::Yes
        && path == FileName_) {
        WriteTelegram(true, after);
        return;
    }
    if (const std::optional<AfterSave> again = std::exchange(saveAgain_, std::nullopt))
        SaveTelegram(*again);
}

// Closes the MDI sub-window when there is one, otherwise the form itself.
void TEditForm::CloseEditor()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->close();
    else
        close();
}

void TEditForm::SendTelegram()
{
    // Long lines are split first. If any were split, the operator confirms before the telegram
    // goes out.
    if (WrapLongLines()
        && ShowMessage(*env_.Box,
                       QStringLiteral("В тексте телеграммы были произведены изменения.\rКоррекция длины "
                                      "строк. Продолжить отправку телеграммы?"),
                       MessageIcon::Question, MessageButtons::YesNo)
               != MessageResult::Yes)
        return;
    // A write that finishes inside the call is closed here; a later one closes itself in
    // TelegramWritten.
    if (SaveTelegram(AfterSave::Close))
        CloseEditor();
}

bool TEditForm::WarnIfReadOnly(const QString& name)
{
    const QFileInfo info(name);
    // The file's own read-only mark counts even for a user who could write it.
    if (!info.exists() || (info.isWritable() && (info.permissions() & QFile::WriteOwner)))
        return false;
    ShowMessage(*env_.Box, QStringLiteral("%1 только для чтения").arg(info.fileName()), MessageIcon::Warning);
    return true;
}

void TEditForm::Save1Click()
{
    // With no name, or a read-only file, the operator is asked for a name instead.
    if (!FileName_.isEmpty() && !WarnIfReadOnly(FileName_))
        SaveTelegram();
    else
        SaveAs1Click();
}

void TEditForm::SaveAs1Click()
{
    const QString chosen =
        env_.ChooseSaveFile
            ? env_.ChooseSaveFile(FileName_)
            : QFileDialog::getSaveFileName(this, QString(), FileName_,
                                           QStringLiteral("Text Files (*.txt);;All Files (*.*)"), nullptr,
                                           QFileDialog::DontConfirmOverwrite); // the save asks itself
    // Cancel leaves the name unchanged.
    if (chosen.isEmpty())
        return;
    FileName_ = chosen;
    setWindowTitle(QFileInfo(chosen).fileName());
    // The chosen file goes through the read-only check again. Each read-only choice reopens the
    // dialog, until a writable name is chosen or the dialog is cancelled.
    Save1Click();
}

// ---- Code pages ----

void TEditForm::ConvertText(bool toAnsi)
{
    // Upper case belongs to the Cyrillic page: text going to the DOS page is
    // upper-cased before, text coming from it after the conversion (the DOS
    // bytes shown as Cyrillic characters are no letters to upper-case).
    if (!toAnsi)
        UpperCaseLines();
    const QString text = memo_->toPlainText();
    if (text.isEmpty())
        return;
    // The characters shown stand for the bytes of one code page and become
    // those of the other.
    const QString converted = toAnsi ? codepage::fromCp866(codepage::toCp1251(text))
                                     : codepage::fromCp1251(codepage::toCp866(text));
    const int caret = CaretOffset();
    QTextCursor all(memo_->document());
    all.select(QTextCursor::Document);
    all.insertText(converted);
    SetCaretOffset(caret);
    if (toAnsi)
        UpperCaseLines();
    memo_->document()->setModified(true);
}

void TEditForm::TranslDOS_WINClick()
{
    // State 1 means the text already went DOS to Windows, so it is not converted twice. From state
    // 0 either direction is allowed.
    if (TranslState_ > 0)
        return;
    ConvertText(true);
    TranslState_ = 1;
    winDos_->setEnabled(true);
    // Only the opposite conversion stays enabled.
    dosWin_->setEnabled(false);
}

void TEditForm::TranslWIN_DOSClick()
{
    // State -1 means the text already went Windows to DOS.
    if (TranslState_ < 0)
        return;
    ConvertText(false);
    TranslState_ = -1;
    winDos_->setEnabled(false);
    dosWin_->setEnabled(true);
}

// ---- Printing and the clipboard ----

void TEditForm::DOSPrint()
{
    // The provided printer hook reports failures as FileError, shown in a box.
    if (env_.DosPrint) {
        try {
            env_.DosPrint(Lines());
        } catch (const FileError& e) {
            ShowMessage(*env_.Box, e.message(), MessageIcon::Error);
        }
        return;
    }
    // Written off the main thread: a port that blocks holds up nothing, and
    // its failure comes back as a box.
    DosPrintLinesLater(printerPort_, this, Lines(),
                       [this](const QString& error) { ShowMessage(*env_.Box, error, MessageIcon::Error); });
}

void TEditForm::Print()
{
    // Both the provided print hook and the dialog path report failures as PrintError.
    try {
        if (env_.Print) {
            env_.Print(Lines(), memo_->font());
            return;
        }
        QPrintDialog dialog(&Printer(), this);
        if (dialog.exec() == QDialog::Accepted)
            PrintLines(Printer(), Lines(), memo_->font());
    } catch (const PrintError& e) {
        ShowMessage(*env_.Box, e.message(), MessageIcon::Error);
    }
}

void TEditForm::PrinterSetup()
{
    if (env_.PrinterSetup) {
        env_.PrinterSetup();
        return;
    }
    QPageSetupDialog dialog(&Printer(), this);
    dialog.exec();
}

QPrinter& TEditForm::Printer()
{
    // Created on first use and kept, so settings from page setup carry over to the next print.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void TEditForm::CopyToClipboard()
{
    memo_->copy();
}

void TEditForm::CutToClipboard()
{
    memo_->cut();
}

void TEditForm::PasteFromClipboard()
{
    memo_->paste();
}

void TEditForm::Delete()
{
    // The copy of the cursor still edits the memo's document.
    memo_->textCursor().removeSelectedText();
}

void TEditForm::UpdateEditItems()
{
    // Paste needs text on the clipboard; cut, copy and delete need a selection. Both menus'
    // actions are updated together.
    const bool text = !QGuiApplication::clipboard()->text().isEmpty();
    const bool selection = memo_->textCursor().hasSelection();
    for (QAction* paste : {paste_, popupPaste_})
        paste->setEnabled(text);
    for (QAction* needsSelection : {cut_, copy_, delete_, popupCut_, popupCopy_})
        needsSelection->setEnabled(selection);
}

// ---- Appearance ----

void TEditForm::SetMemoMargins()
{
    memo_->SetMargins(3, 2, 3, 2);
}

// The default text option applies to the whole document, not one paragraph.
void TEditForm::SetAlignment(Qt::Alignment alignment)
{
    QTextOption option = memo_->document()->defaultTextOption();
    option.setAlignment(alignment);
    memo_->document()->setDefaultTextOption(option);
}

void TEditForm::ToggleWordWrap()
{
    // Wrapping switches off the horizontal scroll bar. The menu check follows the mode actually
    // set.
    const bool wrap = memo_->lineWrapMode() == QPlainTextEdit::NoWrap;
    memo_->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    memo_->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    wordWrap_->setChecked(wrap);
    // Margins are set again after each wrap or font change.
    SetMemoMargins();
}

void TEditForm::ChooseFont()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, memo_->font(), this);
    if (!ok)
        return;
    memo_->setFont(font);
    SetMemoMargins();
}

// ---- Closing ----

void TEditForm::closeEvent(QCloseEvent* event)
{
    // Unchanged text closes without asking.
    if (!memo_->document()->isModified()) {
        event->accept();
        return;
    }
    switch (ShowMessage(*env_.Box, QStringLiteral("Сохранить изменения в '%1'?").arg(windowTitle()),
                        MessageIcon::Question, MessageButtons::YesNoCancel)) {
    // Yes closes at once only if the write finished inside the call. Otherwise the close is
    // refused now and TelegramWritten closes the editor once the file is written; a failed write
    // keeps it open.
    case MessageResult::Yes:
        // Written later, the editor closes itself then.
        if (SaveTelegram(AfterSave::Close))
            event->accept();
        else
            event->ignore();
        break;
    case MessageResult::No:
        event->accept();
        break;
    // Cancel, or any other answer, keeps the editor open.
    default:
        event->ignore();
        break;
    }
}

} // namespace korvane
