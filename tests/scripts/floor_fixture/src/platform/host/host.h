// A header of the host, on the platform floor beside the kit's core.
#pragma once
