/*
 * Links toggles to pages and keeps the list of tabs that a group searches and attaches listeners
 * to. Enabling a tab enters it in the group its toggle belongs to, and disabling takes it out, so
 * the list holds tabs in the order they were registered. A click runs the toggle's own handling,
 * then the tab's listeners, and only then becomes the group's current tab.
 */
#include "ui/tabs/Tab.h"

#include <algorithm>

#include "engine/core/SceneObject.h"

namespace Quick::UI {

using namespace Vela::Engine;

void Page::SetIsOn(bool on) {
    isOn = on;
    Owner().SetActive(on);
}

TabClickId TabGroup::NextClickId() {
    static TabClickId next = 0;
    // Counting starts at 1, which leaves 0 free as the answer of `AddSingleTabClickEvent` for an
    // empty tab.
    return ++next;
}

TabClickId Tab::AddTabClickEvent(PointerTabFunc func) {
    const TabClickId id = TabGroup::NextClickId();
    AddTabClickEvent(id, std::move(func));
    return id;
}

void Tab::RemoveTabClickEvent(TabClickId id) {
    std::erase_if(m_onTabClick, [id](const auto& entry) { return entry.first == id; });
}

void Tab::OnStart() {
    Toggle::OnStart();
    Ref<Tab> self(this);
    m_pageListener = onValueChanged.AddListener([self](bool on) {
        if (self && self->m_Page) self->m_Page->SetIsOn(on);
    });
    m_listening = true;
}

void Tab::OnEnable() {
    Toggle::OnEnable();
    if (Ref<TabGroup> owner = RefCast<TabGroup>(group)) {
        tabGroup = owner;
        // The toggle already names this group, so only the tab list needs the entry.
        owner->RegisterTab(Ref<Tab>(this), false);
    }
}

void Tab::OnDisable() {
    Toggle::OnDisable();
    if (m_listening) onValueChanged.RemoveListener(m_pageListener);
    m_listening = false;
    // Passing false keeps the toggle's `group`, from which `OnEnable` finds the way back into the
    // list.
    if (tabGroup) tabGroup->UnregisterTab(Ref<Tab>(this), false);
}

void Tab::OnPointerClick(PointerEventData& data) {
    Toggle::OnPointerClick(data);
    Ref<Tab> self(this);
    // Iterates over a copy, since a listener may add or remove click listeners and so invalidate
    // the iterators.
    const auto listeners = m_onTabClick;
    for (const auto& [id, listener] : listeners)
        if (listener) listener(self, data);
    // Set after the listeners, which can therefore still read the previously clicked tab from
    // `m_CurTab`.
    if (self && tabGroup) tabGroup->m_CurTab = self;
}

void TabGroup::RegisterTab(Ref<Tab> tab, bool registerToggle) {
    if (!tab) return;
    if (registerToggle) tab->group = Ref<ToggleGroup>(this);
    if (std::find(m_Tabs.begin(), m_Tabs.end(), tab) == m_Tabs.end()) m_Tabs.push_back(tab);
}

void TabGroup::UnregisterTab(Ref<Tab> tab, bool unregisterToggle) {
    if (!tab) return;
    // A toggle that has since moved to another group keeps that group.
    if (unregisterToggle && tab->group == Ref<ToggleGroup>(this)) tab->group = {};
    std::erase(m_Tabs, tab);
}

void TabGroup::TurnTabOn(Ref<Tab> tab, const Vela::Engine::Callback<void(Ref<Tab>)>& callback) {
    m_CurTab = tab;
    if (tab) tab->SetIsOn(true);
    if (callback) callback(tab);
}

void TabGroup::TurnTabOn(std::string_view tag, const Vela::Engine::Callback<void(Ref<Tab>)>& callback) {
    Ref<Tab> found;
    for (const Ref<Tab>& tab : m_Tabs)
        if (tab && tab->m_Tag == tag) {
            found = tab;
            break;
        }
    // With no match an empty tab is passed on: `m_CurTab` is cleared and the callback still runs,
    // with an empty reference.
    TurnTabOn(found, callback);
}

void TabGroup::SetTabTag(std::string tag, Ref<Tab> tab) {
    if (tab) tab->m_Tag = std::move(tag);
}

TabClickId TabGroup::AddSingleTabClickEvent(Ref<Tab> tab, PointerTabFunc func) {
    if (!tab) return 0;
    return tab->AddTabClickEvent(std::move(func));
}

void TabGroup::RemoveSingleTabClickEvent(Ref<Tab> tab, TabClickId id) {
    if (tab) tab->RemoveTabClickEvent(id);
}

TabClickId TabGroup::AddTabsClickEvent(PointerTabFunc func) {
    const TabClickId id = NextClickId();
    // The shared id lets `RemoveTabsClickEvent` drop them all, or `RemoveTabClickEvent` drop it
    // from one tab alone.
    for (const Ref<Tab>& tab : m_Tabs)
        if (tab) tab->AddTabClickEvent(id, func);
    return id;
}

void TabGroup::RemoveTabsClickEvent(TabClickId id) {
    for (const Ref<Tab>& tab : m_Tabs)
        if (tab) tab->RemoveTabClickEvent(id);
}

}  // namespace Quick::UI
