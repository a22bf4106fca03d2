#pragma once

#include "actions/Repeat.h"
