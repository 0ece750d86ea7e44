/*
 * Turns a tree of CMenuItem descriptions into Qt menus. FillMenuBar makes one top-level menu per
 * item and passes its children to AddItems, which recurses into pop-ups, adds separators and tags
 * each command action with its id. A built action calls hooks.run with its id when triggered. Each
 * menu asks hooks.enabled again for its tagged actions just before it opens, so nothing about
 * enablement is stored here.
 */
#include "controls/MenuBuilder.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

const char* const kCommandId = "commandId";

// The order of the tests matters: any item with children becomes a pop-up, whatever its id. Only a
// childless item with empty text becomes a separator.
void AddItems(QMenu& menu, const std::vector<CMenuItem>& items, const CMenuHooks& hooks) {
    for (const CMenuItem& item : items) {
        if (!item.children.empty()) {
            QMenu* sub = menu.addMenu(item.text);
            AddItems(*sub, item.children, hooks);
            continue;
        }
        if (item.text.isEmpty()) {
            menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(item.text);
        action->setObjectName(QStringLiteral("cmd%1").arg(item.id));
        action->setProperty(kCommandId, item.id);
        action->setCheckable(item.checkable);
        const int id = item.id;
        // The lambda copies hooks by value, so the callbacks outlive the caller's CMenuHooks. The
        // action is the context object, so the connection ends when the action is destroyed.
        QObject::connect(action, &QAction::triggered, action, [hooks, id] {
            if (hooks.run)
                hooks.run(id);
        });
    }
    // Commands whose work is not available stand disabled; the state is asked each
    // time the menu opens.
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&menu, hooks] {
        // Separators and pop-up actions carry no commandId, so their state is left alone. Items
        // inside a submenu are refreshed by that submenu's own aboutToShow connection.
        for (QAction* action : menu.actions()) {
            const std::optional<int> id = CommandIdOf(*action);
            if (id && hooks.enabled)
                action->setEnabled(hooks.enabled(*id));
        }
    });
}

} // namespace

CMenuItem CMenuItem::Command(int id, const char* text) {
    return {id, QString::fromUtf8(text), {}, false};
}

CMenuItem CMenuItem::Check(int id, const char* text) {
    return {id, QString::fromUtf8(text), {}, true};
}

CMenuItem CMenuItem::Popup(const char* text, std::vector<CMenuItem> children) {
    return {0, QString::fromUtf8(text), std::move(children), false};
}

CMenuItem CMenuItem::Separator() {
    return {};
}

// Only a top-level item's text and children are used; its id and checkable flag are ignored.
void FillMenuBar(QMenuBar& bar, const std::vector<CMenuItem>& items, const CMenuHooks& hooks) {
    for (const CMenuItem& item : items) {
        QMenu* menu = bar.addMenu(item.text);
        AddItems(*menu, item.children, hooks);
    }
}

void FillMenu(QMenu& menu, const std::vector<CMenuItem>& items, const CMenuHooks& hooks) {
    AddItems(menu, items, hooks);
}

std::optional<int> CommandIdOf(const QAction& action) {
    const QVariant id = action.property(kCommandId);
    // A property that was never set reads as an invalid QVariant, which keeps untagged actions
    // apart from a command numbered 0.
    if (!id.isValid())
        return std::nullopt;
    return id.toInt();
}
