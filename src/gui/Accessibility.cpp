/*
 * Supplies Qt's accessibility with interfaces of its own for two kinds of object: widgets that
 * were given a role, and checkable actions shown in a menu. The role travels as a dynamic property
 * on the widget; when Qt first needs an interface for an object it calls the installed factory,
 * which reads that property or looks for the action's menu. For anything else the factory returns
 * null, and Qt's own handling applies. State changes of a checkable action are sent as events,
 * after which assistive technology asks the interface for the current state.
 */
#include "gui/Accessibility.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QVariant>

namespace mirolan::gui {

namespace {

// The property that holds a widget's role.
constexpr char RoleProperty[] = "mirolanAccessibleRole";

// A widget in the role it was given, its name and description its own. A
// picture (a view of the strip) has no children: what lies over it is part
// of what it shows.
class RoleAccessible : public QAccessibleWidget
{
public:
    // Whether this is a picture is settled here, once, from the role. The four child methods below
    // all test it, so that count, lookup by index, by interface and by point agree that there are
    // no children.
    RoleAccessible(QWidget *widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role),
          mPicture(role == QAccessible::Graphic || role == QAccessible::Canvas)
    {}

    int childCount() const override { return mPicture ? 0 : QAccessibleWidget::childCount(); }
    QAccessibleInterface *child(int index) const override
    {
        return mPicture ? nullptr : QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return mPicture ? -1 : QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        return mPicture ? nullptr : QAccessibleWidget::childAt(x, y);
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (role() == QAccessible::Link)
            names.prepend(pressAction());
        return names;
    }
    void doAction(const QString &name) override
    {
        // The slot is called by its name through the meta-object, so the widget needs no common
        // base class, but its `open` must be a slot or otherwise invokable. Renaming it would
        // still compile, and pressing the link would then do nothing.
        if (role() == QAccessible::Link && name == pressAction())
            QMetaObject::invokeMethod(widget(), "open");
        else
            QAccessibleWidget::doAction(name);
    }

private:
    bool mPicture;
};

// A menu's text as it reads: "&&" is an ampersand, a single "&" marks the
// access key and is not read.
QString withoutAccessKey(const QString &text)
{
    QString read;
    read.reserve(text.size());
    // "&Save && exit" reads as "Save & exit": the first "&" is skipped, the pair leaves one. A
    // lone "&" at the very end is dropped too.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&') {
            if (i + 1 < text.size() && text.at(i + 1) == u'&')
                read += text.at(++i);
            continue;
        }
        read += text.at(i);
    }
    return read;
}

// A checkable command in a menu: a check box, checked or not, that the
// user can toggle from assistive technology too. Qt reports it as a plain
// menu item, which reads as a command whether it is on or off.
class CheckMenuItemAccessible : public QAccessibleInterface
{
public:
    CheckMenuItemAccessible(QMenu *menu, QAction *action) : mMenu(menu), mAction(action), mToggle(this) {}

    // Both pointers are QPointers and turn null when Qt destroys the menu or the action, which
    // this interface may outlive. Methods that dereference them check this first.
    bool isValid() const override { return mMenu && mAction; }
    QObject *object() const override { return mAction; }
    QWindow *window() const override
    {
        QAccessibleInterface *menu = parent();
        return menu ? menu->window() : nullptr;
    }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(mMenu); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            return withoutAccessKey(mAction->text());
        case QAccessible::Accelerator:
            return mAction->shortcut().toString(QKeySequence::NativeText);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        // The geometry is in the menu's coordinates, while accessibility wants the screen's.
        const QRect place = mMenu->actionGeometry(mAction);
        return {mMenu->mapToGlobal(place.topLeft()), place.size()};
    }
    QAccessible::Role role() const override { return QAccessible::CheckBox; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid())
            return state;
        state.invisible = !mMenu->isVisible() || !mAction->isVisible();
        state.offscreen = !mMenu->isVisible();
        state.disabled = !mAction->isEnabled();
        state.focused = mMenu->activeAction() == mAction;
        state.checkable = true;
        state.checked = mAction->isChecked();
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast to the base class matters: the pointer leaves as void*, and Qt casts it back to
        // exactly this type. It points into this object, which keeps ownership.
        if (type == QAccessible::ActionInterface)
            return static_cast<QAccessibleActionInterface *>(&mToggle);
        return nullptr;
    }

private:
    // Its one action, toggling it, as the menu would on a click.
    class Toggle : public QAccessibleActionInterface
    {
    public:
        explicit Toggle(CheckMenuItemAccessible *item) : mItem(item) {}

        QStringList actionNames() const override { return {toggleAction()}; }
        void doAction(const QString &name) override
        {
            // The enabled test comes first, or a disabled command would still close the menu.
            if (mItem->isValid() && name == toggleAction() && mItem->mAction->isEnabled()) {
                mItem->mMenu->hide();
                mItem->mAction->trigger();
            }
        }
        QStringList keyBindingsForAction(const QString &name) const override
        {
            if (!mItem->isValid() || name != toggleAction() || mItem->mAction->shortcut().isEmpty())
                return {};
            return {mItem->mAction->shortcut().toString(QKeySequence::NativeText)};
        }

    private:
        CheckMenuItemAccessible *mItem;
    };

    QPointer<QMenu> mMenu;
    QPointer<QAction> mAction;
    Toggle mToggle;
};

// The first menu found among the action's associated objects becomes the item's parent. An action
// that is only on a toolbar has none and gets null.
QAccessibleInterface *factory(const QString &, QObject *object)
{
    if (auto *action = qobject_cast<QAction *>(object)) {
        if (!action->isCheckable())
            return nullptr;
        for (QObject *shown : action->associatedObjects()) {
            if (auto *menu = qobject_cast<QMenu *>(shown))
                return new CheckMenuItemAccessible(menu, action);
        }
        return nullptr;
    }
    if (!object || !object->isWidgetType())
        return nullptr;
    // The property is invalid on a widget that was never given a role, which keeps its usual
    // interface.
    const QVariant role = object->property(RoleProperty);
    if (!role.isValid())
        return nullptr;
    return new RoleAccessible(static_cast<QWidget *>(object), QAccessible::Role(role.toInt()));
}

} // namespace

void installAccessibility()
{
    // The initialiser of a local static runs once, so further calls do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    Q_UNUSED(installed);
}

// The role is read when the widget's interface is created, so set it before anything asks for that
// interface; a later change does not reach one already made.
void setAccessibleRole(QWidget *widget, QAccessible::Role role)
{
    widget->setProperty(RoleProperty, int(role));
}

void announceChecked(QAction *action)
{
    QAccessible::State changed;
    // The event's state names which flags changed, not their new values, so `checked` is set for
    // turning off as well. The new value is read from the interface's state().
    changed.checked = true;
    QAccessibleStateChangeEvent event(action, changed);
    QAccessible::updateAccessibility(&event);
}

} // namespace mirolan::gui
