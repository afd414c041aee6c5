// The one filter of what comes into a line edit, whichever way it comes.
#include "widgets/TextEntryFilter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <algorithm>
#include <memory>
#include <utility>

namespace korvane {

namespace {

class TextEntryFilter final : public QObject {
public:
    TextEntryFilter(QLineEdit& edit, TextEntryRule rule, QWidget* keysFrom)
        : QObject(&edit), edit_(edit), rule_(std::move(rule)), keysFrom_(keysFrom), lastText_(edit.text())
    {
        // The edit tells of a change the user made before it tells of the
        // new text, so LastText still holds the text the change started from.
        connect(&edit, &QLineEdit::textEdited, this, &TextEntryFilter::Edited);
        connect(&edit, &QLineEdit::textChanged, this, [this] { lastText_ = edit_.text(); });
        edit.installEventFilter(this);
        if (keysFrom)
            keysFrom->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (forwarding_ || (watched != &edit_ && watched != keysFrom_))
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            return KeyPress(*static_cast<QKeyEvent*>(event));
        case QEvent::InputMethod:
            return InputMethod(*watched, *static_cast<QInputMethodEvent*>(event));
        case QEvent::ContextMenu:
            if (watched != &edit_)
                return false;
            ContextMenu(*static_cast<QContextMenuEvent*>(event));
            return true;
        case QEvent::DragEnter:
        case QEvent::Drop:
            event->ignore();
            return true;
        default:
            return false;
        }
    }

private:
    bool KeyPress(const QKeyEvent& key)
    {
        if (key.matches(QKeySequence::Paste)) {
            Paste();
            return true;
        }
        if (key.key() == Qt::Key_Backspace)
            return false;
        const QString text = key.text();
        // Keys without a printable character (moving, deleting, the
        // copy and select-all keys) keep their editing meaning.
        if (text.isEmpty() || !text[0].isPrint())
            return false;
        const QString kept = rule_(text, edit_.text());
        if (kept == text)
            return false; // the edit takes the key as usual
        Insert(kept);
        return true;
    }

    // The text being composed is left as the method shows it.
    bool InputMethod(QObject& watched, QInputMethodEvent& event)
    {
        const QString commit = event.commitString();
        if (commit.isEmpty())
            return false;
        const QString kept = rule_(commit, edit_.text());
        if (kept == commit)
            return false;
        QInputMethodEvent filtered(event.preeditString(), event.attributes());
        filtered.setCommitString(kept, event.replacementStart(), event.replacementLength());
        forwarding_ = true;
        own_ = true;
        QApplication::sendEvent(&watched, &filtered);
        own_ = false;
        forwarding_ = false;
        event.accept();
        return true;
    }

    void ContextMenu(const QContextMenuEvent& event)
    {
        std::unique_ptr<QMenu> menu(edit_.createStandardContextMenu());
        if (auto* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"))) {
            paste->disconnect();
            connect(paste, &QAction::triggered, this, &TextEntryFilter::Paste);
        }
        menu->exec(event.globalPos());
    }

    void Paste() { Insert(rule_(QApplication::clipboard()->text(), edit_.text())); }

    // Text the rule has kept, put where the user put it (insert keeps to
    // the edit's length limit).
    void Insert(const QString& kept)
    {
        if (kept.isEmpty() || edit_.isReadOnly())
            return;
        own_ = true;
        edit_.insert(kept);
        own_ = false;
    }

    // Every other way in (the selection's middle-button paste among them):
    // what the change added goes through the rule after the fact.
    void Edited()
    {
        if (own_)
            return;
        const QString now = edit_.text();
        const qsizetype shorter = std::min(now.size(), lastText_.size());
        qsizetype prefix = 0;
        while (prefix < shorter && now[prefix] == lastText_[prefix])
            ++prefix;
        qsizetype suffix = 0;
        while (suffix < shorter - prefix && now[now.size() - 1 - suffix] == lastText_[lastText_.size() - 1 - suffix])
            ++suffix;
        const QString added = now.mid(prefix, now.size() - prefix - suffix);
        if (added.isEmpty())
            return;
        const QString kept = rule_(added, lastText_);
        if (kept == added)
            return;
        own_ = true;
        edit_.setText(now.left(prefix) + kept + now.right(suffix));
        edit_.setCursorPosition(int(prefix + kept.size()));
        own_ = false;
    }

    QLineEdit& edit_;
    TextEntryRule rule_;
    QPointer<QWidget> keysFrom_;
    QString lastText_;
    bool forwarding_ = false;
    bool own_ = false;
};

} // namespace

void InstallTextEntryFilter(QLineEdit& edit, TextEntryRule rule, QWidget* keysFrom)
{
    new TextEntryFilter(edit, std::move(rule), keysFrom);
}

} // namespace korvane
