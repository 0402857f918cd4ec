// Kernel services (veqkernel): every family in one include.
#pragma once

#include "veq/kernel/base.h"
#include "veq/kernel/clock.h"
#include "veq/kernel/module.h"
#include "veq/kernel/pipe.h"
#include "veq/kernel/pipenet.h"
#include "veq/kernel/process.h"
#include "veq/kernel/sem.h"
#include "veq/kernel/serial.h"
#include "veq/kernel/shm.h"
#include "veq/kernel/sigqueue.h"
