#include "widgets/accessible_controls.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QVariant>
#include <QWidget>

namespace pelizo {
namespace {

constexpr const char* kAccessibleAs = "pelizoAccessibleAs";

// Qt names a combo box on this platform by its current text, so both filter
// boxes would read "全部"; the caption is the name here and the choice the value.
class CaptionedComboBox : public QAccessibleWidget {
public:
    explicit CaptionedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return box()->currentText();
        const QString own = QAccessibleWidget::text(t);
        return t == QAccessible::Name && own.isEmpty() ? box()->currentText() : own;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        const bool open = box()->view() && box()->view()->isVisible();
        s.expanded = open;
        s.collapsed = !open;
        return s;
    }

    int childCount() const override { return box()->view() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && box()->view() ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == box()->view() ? 0 : -1;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& action) override
    {
        if (action == showMenuAction() || action == pressAction())
            box()->showPopup();
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

// A control that is worked by pressing it: a poster tile (Enter or a
// double-click opens its title) or a link.
class PressableControl : public QAccessibleWidget {
public:
    PressableControl(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    QString text(QAccessible::Text t) const override
    {
        if (auto* button = qobject_cast<QAbstractButton*>(widget())) {
            if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
                return button->text();
            if (t == QAccessible::Value)
                return widget()->property("pelizoLinkTarget").toString();
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = widget()->focusPolicy() != Qt::NoFocus;
        if (role() == QAccessible::Link)
            s.linked = true;
        return s;
    }

    // A tile's picture and caption are one control: nothing inside it.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& action) override
    {
        if (action == setFocusAction()) {
            widget()->setFocus();
        } else if (action == pressAction()) {
            if (auto* button = qobject_cast<QAbstractButton*>(widget()))
                button->click();
            else
                QMetaObject::invokeMethod(widget(), "activate", Qt::QueuedConnection);
        }
    }
};

// Left out of what a screen reader walks through: the tile before it
// already says the same.
class Decoration : public QAccessibleWidget {
public:
    explicit Decoration(QWidget* widget) : QAccessibleWidget(widget, QAccessible::StaticText) {}
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.invisible = true;
        return s;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

QAccessibleInterface* controlInterface(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (auto* box = qobject_cast<QComboBox*>(widget))
        return new CaptionedComboBox(box);
    const QVariant as = widget->property(kAccessibleAs);
    if (!as.isValid())
        return nullptr;
    switch (static_cast<AccessibleAs>(as.toInt())) {
    case AccessibleAs::Tile:
        return new PressableControl(widget, QAccessible::Button);
    case AccessibleAs::Link:
        return new PressableControl(widget, QAccessible::Link);
    case AccessibleAs::Decoration:
        return new Decoration(widget);
    }
    return nullptr;
}

} // namespace

void presentAs(QWidget* widget, AccessibleAs as)
{
    if (!widget)
        return;
    widget->setProperty(kAccessibleAs, static_cast<int>(as));
    // Qt makes and keeps a widget's interface as soon as anything about it
    // changes (its text, its name); one made before this is dropped, so the
    // next is made as said here.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(widget))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void installAccessibleControls()
{
    static const bool installed = [] {
        QAccessible::installFactory(controlInterface);
        return true;
    }();
    (void)installed;
}

} // namespace pelizo
