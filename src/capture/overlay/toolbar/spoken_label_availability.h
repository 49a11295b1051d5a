#pragma once

#include "annotate/spoken_label_canvas.h"
