/// Keyboard and gamepad navigation of the UI, the event system's second step after the pointer.
/// It runs only while a UiPanel is shown, so that a game screen without panels keeps its arrow
/// keys for driving. The focus reaches exactly the widgets the pointer could press (active,
/// interactable and not covered at their centre), shows the widget's "Focus" child and its
/// highlighted tint, and is dropped when the pointer moves or presses.
#pragma once

namespace eng {

class Engine;
class UiLayout;

/// Arrows / d-pad ("up", "down", "left", "right", "pad up", ...) move the focus, "return",
/// "keypad enter" or "pad a" press it, "escape" or "pad b" press the topmost panel's back button.
void uiNavigate(Engine& engine, const UiLayout& layout);

}  // namespace eng
