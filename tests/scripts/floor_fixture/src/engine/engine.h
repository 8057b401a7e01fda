// A header of the engine's floor.
#pragma once
