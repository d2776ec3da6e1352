#pragma once
// Tabs that show and hide their pages: a `Tab` is a toggle whose state is its `Page`'s `IsOn`
// (the page's object is active while on); a `TabGroup` is the toggle group that keeps one tab of
// its registered tabs on, remembers the last clicked one and finds tabs by tag.
//
// Click listeners (`PointerTabFunc`) are told apart by the id their adding returned.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/ui/Widgets.h"

namespace Quick::UI {

class Tab;
class TabGroup;

using PointerTabFunc = Vela::Engine::Callback<void(Vela::Engine::Ref<Tab>, Vela::Engine::PointerEventData&)>;
using TabClickId = std::uint64_t;

class Page : public Vela::Engine::Component {
public:
    static constexpr std::string_view kTypeName = "Page";

    bool isOn = false;

    bool IsOn() const { return isOn; }
    // Stores the state and activates or deactivates the page's object.
    void SetIsOn(bool on);
};

class Tab : public Vela::Engine::Toggle {
public:
    static constexpr std::string_view kTypeName = "Tab";

    Vela::Engine::Ref<Page> m_Page;
    std::string m_Tag;
    Vela::Engine::Ref<TabGroup> tabGroup;

    Vela::Engine::Ref<Page> page() const { return m_Page; }
    void SetPage(Vela::Engine::Ref<Page> value) { m_Page = value; }
    std::string v_tag() const { return m_Tag; }
    void SetTag(std::string tag) { m_Tag = std::move(tag); }

    // Listeners of clicks on this tab, called after the toggle's own handling.
    TabClickId AddTabClickEvent(PointerTabFunc func);
    void RemoveTabClickEvent(TabClickId id);
    std::size_t TabClickListenerCount() const { return m_onTabClick.size(); }

    void OnStart() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override { m_onTabClick.clear(); }
    void OnPointerClick(Vela::Engine::PointerEventData& data) override;

private:
    friend class TabGroup;
    void AddTabClickEvent(TabClickId id, PointerTabFunc func) {
        m_onTabClick.emplace_back(id, std::move(func));
    }

    std::vector<std::pair<TabClickId, PointerTabFunc>> m_onTabClick;
    Vela::Engine::UiEvent<bool>::ListenerId m_pageListener = 0;
    bool m_listening = false;
};

class TabGroup : public Vela::Engine::ToggleGroup {
public:
    static constexpr std::string_view kTypeName = "TabGroup";

    Vela::Engine::Ref<Tab> m_CurTab;
    std::vector<Vela::Engine::Ref<Tab>> m_Tabs;

    Vela::Engine::Ref<Tab> curTab() const { return m_CurTab; }
    void SetCurTab(Vela::Engine::Ref<Tab> tab) { m_CurTab = tab; }

    // With `registerToggle` the tab's toggle joins this group too.
    void RegisterTab(Vela::Engine::Ref<Tab> tab, bool registerToggle);
    void UnregisterTab(Vela::Engine::Ref<Tab> tab, bool unregisterToggle);
    // `curTab` = tab, which is switched on (the others off); then `callback(tab)`.
    void TurnTabOn(Vela::Engine::Ref<Tab> tab,
                   const Vela::Engine::Callback<void(Vela::Engine::Ref<Tab>)>& callback = {});
    // The first registered tab with that tag (or none), as above.
    void TurnTabOn(std::string_view tag, const Vela::Engine::Callback<void(Vela::Engine::Ref<Tab>)>& callback = {});
    void SetTabTag(std::string tag, Vela::Engine::Ref<Tab> tab);
    TabClickId AddSingleTabClickEvent(Vela::Engine::Ref<Tab> tab, PointerTabFunc func);
    void RemoveSingleTabClickEvent(Vela::Engine::Ref<Tab> tab, TabClickId id);
    // On every tab registered now; one id removes it from all of them.
    TabClickId AddTabsClickEvent(PointerTabFunc func);
    void RemoveTabsClickEvent(TabClickId id);

    // For the script binding (a tab by tag, without a callback).
    void TurnTabOnByTag(std::string tag) { TurnTabOn(std::string_view(tag)); }
    void TurnTabOnTab(Vela::Engine::Ref<Tab> tab) { TurnTabOn(tab); }

    static TabClickId NextClickId();
};

}  // namespace Quick::UI
