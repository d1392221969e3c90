/// The UI event system's frame step. The frame function calls uiProcessInput once per frame,
/// after input is written and before update, so that widget callbacks run before game updates
/// see the frame. It runs at any time scale: paused menus stay clickable.
#pragma once

namespace eng {

class Engine;

/// Hover, press, click and drag from engine.input() over the active and surviving scenes' UI,
/// at the engine's screen size. A press goes to the topmost raycast-target graphic under the
/// pointer and from there to the nearest enabled widget above it; a click fires when the pointer
/// comes up over the widget it went down on. Listener exceptions are logged, not propagated.
/// Until the input has a pointer (Input::pointerPresent) it does nothing.
void uiProcessInput(Engine& engine);

class GameObject;
class Selectable;

/// The nearest enabled widget at or above `hit`, which takes the pointer's events there.
Selectable* uiHandlerFor(GameObject* hit);
/// A Button's click or a Toggle's flip, with a throwing listener logged rather than propagated.
void uiFireClick(Selectable& widget);

}  // namespace eng
