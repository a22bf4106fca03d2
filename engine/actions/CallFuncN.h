#pragma once

#include "actions/CallFunc.h"
