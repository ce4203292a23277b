#include "monovue_session.h"
