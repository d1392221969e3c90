/// Keyboard and gamepad navigation, the UI event system's step after the pointer: while a UiPanel
/// is shown, a focus moves between the widgets the pointer could reach and shows their "Focus"
/// child. Without panels the keys stay free for driving. docs/ui.md has the rules.
#pragma once

namespace eng {

class Engine;
class Input;
class UiLayout;

/// Whether this frame has navigation to do: a navigation key went down, or the keyboard holds
/// the focus. Without it (and without a pointer) the event system skips the frame.
bool uiNavigationPending(const Input& in);

/// Arrows / d-pad ("up", "down", "left", "right", "pad up", ...) move the focus, "return",
/// "keypad enter" or "pad a" press it, "escape" or "pad b" press the topmost panel's back button.
/// A press that clicks is consumed (Input::consumeKeyPress): no shortcut acts on it as well.
void uiNavigate(Engine& engine, const UiLayout& layout);

}  // namespace eng
