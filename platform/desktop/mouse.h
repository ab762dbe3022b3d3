#pragma once
// Mouse buttons and shift keys as the handlers' arguments number them.

#include <Qt>

namespace desktop {

// 1 left, 2 right, 4 middle; 0 for any other button.
int buttonNumber(Qt::MouseButton button);
// 1 Shift, 2 Ctrl, 4 Alt, added up.
int shiftState(Qt::KeyboardModifiers modifiers);

}  // namespace desktop
