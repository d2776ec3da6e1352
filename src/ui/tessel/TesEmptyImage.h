#pragma once
// Graphics that draw nothing but still catch pointer ray casts over their rectangle (invisible hit
// areas). The mask also hands click and press to callbacks; as a graphic cannot take events
// itself, it takes them through an event relay it adds to its object.

#include <functional>

#include "engine/core/Callback.h"
#include "engine/ui/Graphic.h"

namespace Tessel::UI {

class TesEmptyImage : public Vela::Engine::Graphic {
public:
    static constexpr std::string_view kTypeName = "TesEmptyImage";
    bool DrawsVertices() const override { return true; }

protected:
    void OnPopulateMesh(Vela::Engine::VertexStream& stream) override { stream.Clear(); }
};

class TesEmptyMask : public Vela::Engine::Graphic {
public:
    static constexpr std::string_view kTypeName = "TesEmptyMask";

    Vela::Engine::Callback<void()> _onClick;
    Vela::Engine::Callback<void(bool)> _onPress;

    const Vela::Engine::Callback<void()>& onClick() const { return _onClick; }
    void SetOnClick(Vela::Engine::Callback<void()> callback) { _onClick = std::move(callback); }
    const Vela::Engine::Callback<void(bool)>& onPress() const { return _onPress; }
    void SetOnPress(Vela::Engine::Callback<void(bool)> callback) { _onPress = std::move(callback); }

    void OnPointerClick() {
        if (_onClick) _onClick();
    }
    void OnPointerDown() {
        if (_onPress) _onPress(true);
    }
    void OnPointerUp() {
        if (_onPress) _onPress(false);
    }

    bool DrawsVertices() const override { return true; }
    void OnCreate() override;
    void OnDestroy() override;

protected:
    void OnPopulateMesh(Vela::Engine::VertexStream& stream) override { stream.Clear(); }
};

}  // namespace Tessel::UI
