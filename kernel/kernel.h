// The door session kernel as the door's flow sees it: start-up, the input routine and
// sysop keys, the watchers, the single exit, the error trap and the standard prompts.
// Each part has its own header; the kernel's sources include the parts they use.
#pragma once

#include "base/fault.h"
#include "kernel/banner_font.h"
#include "kernel/chat.h"
#include "kernel/command_line.h"
#include "kernel/drop_file_stops.h"
#include "kernel/error_trap.h"
#include "kernel/input.h"
#include "kernel/kernel_state.h"
#include "kernel/leave.h"
#include "kernel/prompts.h"
#include "kernel/startup.h"
#include "kernel/startup_diagnostic.h"
#include "kernel/sysop_keys.h"
#include "kernel/watch.h"
