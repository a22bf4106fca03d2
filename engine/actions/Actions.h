#pragma once

// Every action, for code that uses many.
#include "actions/Animate.h"
#include "actions/Animation.h"
#include "actions/BezierTo.h"
#include "actions/Blink.h"
#include "actions/CallFunc.h"
#include "actions/DelayTime.h"
#include "actions/FadeOut.h"
#include "actions/MoveTo.h"
#include "actions/ProgressTo.h"
#include "actions/Repeat.h"
#include "actions/ScaleTo.h"
#include "actions/Sequence.h"
#include "actions/Spawn.h"
