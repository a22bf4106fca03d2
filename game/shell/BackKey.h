#pragma once

// The desktop back key (Esc, or the input script's "key back"). The screens have no back control of
// their own, so the key presses the button a player would reach for: the pause button in a running
// battle, RESUME on the pause panel, BACK in the shop, CLOSE on the achievements page. On the results
// panel, on the main menu and while a transition runs it does nothing.

// Registers the one listener of the process (once; later calls do nothing).
void installBackKeyListener();
// What one back key press does on the running screen.
void pressBackKey();
