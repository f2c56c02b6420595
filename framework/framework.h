// The framework's common header: including it gives a compile unit the counted start-up
// objects of the shared globals and the processor identification, ahead of its own statics.
#pragma once

#include "framework/app.h"
#include "framework/clock.h"
#include "framework/cpuinfo.h"
#include "framework/debugstream.h"
#include "framework/direct3d.h"
#include "framework/ddwindow.h"
#include "framework/directdraw.h"
#include "framework/directinput.h"
#include "framework/dxinput.h"
#include "framework/keytables.h"
#include "framework/dxversion.h"
#include "framework/exceptions.h"
#include "framework/task.h"
#include "framework/transform.h"
