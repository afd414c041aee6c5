// The number pad: its keys, the dialled numbers' list and the number it hands to the channel.
#include "ui/channel/txInpNum.h"

#include "engine/ChannelWindow.h"
#include "engine/ChannelWindowCodes.h"
#include "platform/IniFile.h"
#include "widgets/LayoutScale.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace korvane {

namespace {

// INI section that LoadHistory reads the dialled numbers from and TakeNumber writes them back to;
// its name is TPasswordDlg::Section taken as Latin-1.
const QString SectionName = QString::fromLatin1(TPasswordDlg::Section);

// Drops every character the pad does not accept, as typed or sent by a key.
class NumberKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows the event. Only a key press whose text is printable or a backspace,
    // and which ComboBox1KeyPress rejects, is dropped: typing "a" is swallowed, "5" passes, and
    // keys with no text, such as the arrows, reach the edit unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const QString text = key->text();
            if (!text.isEmpty() && (text.front().isPrint() || text.front() == u'\b')
                && !TPasswordDlg::ComboBox1KeyPress(text.front()))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TPasswordDlg::TPasswordDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Набор номера"));
    QFont f = font();
    f.setPixelSize(11);
    setFont(f);

    Label1 = new QLabel(QStringLiteral("Введите номер абонента:"));
    ComboBox1 = new QComboBox;
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    // MaxLength bounds what can be typed; TakeNumber still cuts the number to
    // ChannelWindow::NumberCapacity before handing it on.
    ComboBox1->lineEdit()->setMaxLength(MaxLength);
    // The filter is parented to the combo box, so it is freed with it.
    ComboBox1->lineEdit()->installEventFilter(new NumberKeyFilter(ComboBox1));
    // What is pasted or dropped passes the same check as what is typed, and
    // nothing is completed from the history: OK dials what stands typed.
    ComboBox1->lineEdit()->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9+\\-.?Ц]*")), ComboBox1));
    ComboBox1->setCompleter(nullptr);

    auto* keys = new QGridLayout;
    // Fourteen captions at row i / 4 and column i % 4 fill rows 0 to 2, then put "+" (index 12) at
    // row 3 column 0 and "Ц" (index 13) at column 1, leaving columns 2 and 3 of row 3 for Clear
    // and BkSp.
    const QStringList captions = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", ".", "-", "+",
                                  QStringLiteral("Ц")};
    for (int i = 0; i < captions.size(); ++i) {
        auto* key = new QPushButton(captions[i]);
        // Without this a pad key that took the focus would become the default button, and Enter
        // would press it instead of OK.
        key->setAutoDefault(false);
        connect(key, &QPushButton::clicked, this, [this, key] { Button1Click(key); });
        CharacterKeys.append(key);
        keys->addWidget(key, i / 4, i % 4);
    }
    ButtonClear = new QPushButton(QStringLiteral("&Clear"));
    ButtonBackSp = new QPushButton(QStringLiteral("&BkSp"));
    for (QPushButton* b : {ButtonClear, ButtonBackSp})
        b->setAutoDefault(false);
    connect(ButtonClear, &QPushButton::clicked, this, &TPasswordDlg::ButtonClearClick);
    connect(ButtonBackSp, &QPushButton::clicked, this, &TPasswordDlg::ButtonBackSpClick);
    keys->addWidget(ButtonClear, 3, 2);
    keys->addWidget(ButtonBackSp, 3, 3);

    OKBtn = new QPushButton(QStringLiteral("OK"));
    // Enter accepts the dialog, which is what leads DialNumber on to TakeNumber.
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Отмена"));
    CancelBtn->setAutoDefault(false);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(ComboBox1);
    layout->addLayout(keys);
    layout->addLayout(buttons);
    resize(LayoutScale(this).Size(237, 193));
    ComboBox1->setFocus();
}

TPasswordDlg::~TPasswordDlg() = default;

// Static so the key filter can call it without a dialog. It accepts the validator's character set
// plus backspace.
bool TPasswordDlg::ComboBox1KeyPress(QChar key)
{
    return key == u'+' || key == u'-' || key == u'.' || (key >= u'0' && key <= u'9') || key == u'?'
           || key == QChar(u'Ц') || key == u'\b';
}

QString TPasswordDlg::Number() const
{
    // With an editable combo box this is the text in the edit field, which is not necessarily a
    // history item.
    return ComboBox1->currentText();
}

// Items come only from LoadHistory: the NoInsert policy keeps Enter from adding the typed number.
QStringList TPasswordDlg::History() const
{
    QStringList out;
    for (int i = 0; i < ComboBox1->count(); ++i)
        out << ComboBox1->itemText(i);
    return out;
}

// The key goes to the line edit as a real press and release, so it passes the key filter and the
// validator and lands at the cursor. Digit keys pass key code 0, and the edit then inserts their
// text.
void TPasswordDlg::SendChar(QChar c, int key)
{
    QLineEdit* edit = ComboBox1->lineEdit();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(edit, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QCoreApplication::sendEvent(edit, &release);
    // Moving the focus to OK keeps Enter dialling after a pad key has been clicked.
    OKBtn->setFocus();
}

void TPasswordDlg::Button1Click(QPushButton* key)
{
    const QString caption = key->text();
    if (!caption.isEmpty())
        SendChar(caption.front(), 0);
}

void TPasswordDlg::ButtonClearClick()
{
    // clear() removes the history items as well as the text, so a later TakeNumber writes only the
    // number dialled.
    ComboBox1->clear();
    ComboBox1->setEditText(QString());
    OKBtn->setFocus();
}

void TPasswordDlg::ButtonBackSpClick()
{
    // The line edit deletes on the Key_Backspace code, and the '\b' text lets the key filter
    // accept the event.
    SendChar(QChar(u'\b'), Qt::Key_Backspace);
}

void TPasswordDlg::LoadHistory(const IniFile& ini)
{
    // Each value in the section becomes one item, in the order ReadSection returns the keys; the
    // field is then emptied so the dialog does not open showing the first item.
    for (const QString& key : ini.ReadSection(SectionName))
        ComboBox1->addItem(ini.ReadString(SectionName, key, QString()));
    ComboBox1->setEditText(QString());
}

void TPasswordDlg::TakeNumber(IniFile& ini, ChannelWindow& window)
{
    const QString number = Number();
    // An empty number saves no history but is still handed to the window with the Dial command.
    if (!number.isEmpty()) {
        QStringList history = History();
        // A number already in the list is not added again. The whole list is rewritten as Number-1
        // to Number-n: {"123","456"} plus "789" writes Number-1=123, Number-2=456 and
        // Number-3=789.
        if (!history.contains(number))
            history.append(number);
        for (int i = 0; i < history.size(); ++i)
            ini.WriteString(SectionName, QStringLiteral("Number-%1").arg(i + 1), history[i]);
    }
    window.SetNumber(number.left(ChannelWindow::NumberCapacity));
    window.SetChannelCommand(ChannelCommands::Dial);
}

void TPasswordDlg::DialNumber(ChannelWindow& window, IniFile& ini, QWidget* parent)
{
    // The dialog is modal and lives on the stack. After Cancel neither the INI file nor the window
    // is touched.
    TPasswordDlg pad(parent);
    pad.LoadHistory(ini);
    if (pad.exec() == QDialog::Accepted)
        pad.TakeNumber(ini, window);
}

} // namespace korvane
