#pragma once
// Makes the component types of the boot layer and the engine known by name, so object templates
// and scene files can use them. The program calls it once before loading the first scene.

namespace Vela {

void RegisterBootTypes();

}  // namespace Vela
