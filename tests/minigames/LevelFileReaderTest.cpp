#include "minigames/LevelFileReader.h"

#include <gtest/gtest.h>
