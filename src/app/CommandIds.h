#pragma once

// The command numbers live with the menu builder, where the card reaches them too;
// this name stays for the files that still include it from here.
#include "controls/CommandIds.h"
