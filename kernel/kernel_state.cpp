#include "kernel/kernel.h"

KernelState kernel;

void ResetKernel() { kernel = KernelState{}; }
