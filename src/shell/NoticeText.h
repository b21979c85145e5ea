#pragma once

#include "platform/Notices.h"

#include <QString>

// What the user reads of a notice.
QString NoticeText(const platform::Notice& notice);
