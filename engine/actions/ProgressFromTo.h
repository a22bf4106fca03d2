#pragma once

#include "actions/ProgressTo.h"
