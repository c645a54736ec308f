#pragma once

#include "data/async/async_task.h"
