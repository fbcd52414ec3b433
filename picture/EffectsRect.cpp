// Placeholder until the rectangle styles land.
#include "picture/Effects.h"
namespace pic {
const TPieceFn PieceEffects[128] = {};
}
