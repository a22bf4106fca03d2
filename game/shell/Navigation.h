#pragma once

// Installs the game's navigator (flow::screens()): the one place that builds each screen and changes to
// it. Called by the launch; calling it again does nothing new.
void installNavigation();
