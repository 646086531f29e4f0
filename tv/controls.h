// The controls of dialogs in one include: buttons, static texts and labels,
// input lines, check boxes and radio buttons, scroll bars, list boxes and
// the history button.
#pragma once

#include "tv/button.h"
#include "tv/cluster.h"
#include "tv/history.h"
#include "tv/input_line.h"
#include "tv/list_box.h"
#include "tv/scroll_bar.h"
#include "tv/text_views.h"
