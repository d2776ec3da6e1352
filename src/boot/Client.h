#pragma once
// The entry component, on the boot scene's manager host "GameManager". It brings the client up in
// a fixed order: frame rate and task runner when created; then, on its first frame, the six
// managers, the per-frame driver, survival across scene loads, crash reporting, the icon-atlas
// root and the update scene "ResUpdate".

#include "engine/core/Component.h"

namespace Assets::Code::Scripts {

class Client : public Vela::Engine::Component {
public:
    static constexpr std::string_view kTypeName = "Client";

    void OnCreate() override;
    void OnStart() override;

    // On the iPhone, narrows the UI and world cameras to the screen's safe area (landscape only);
    // elsewhere nothing.
    void ReSetOrientation();
    // Gives the cameras of "UIRoot/Camera" and "NewNormCamera" the viewport (x, 0, w, 1).
    void SetCameras(float x, float w);

    bool m_bSetUiCamera = false;
    bool m_bSetWorldCamera = false;
    int m_Orientation = 0;  // kept for the scripts' layout; not used here

};

}  // namespace Assets::Code::Scripts
