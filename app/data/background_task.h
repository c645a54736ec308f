#pragma once

#include "data/async/background_task.h"
