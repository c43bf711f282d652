/*
 * Hands out one shared host set, constructed on the first call.
 */
#include "native/hosts.h"

namespace native {

Hosts& hosts() {
    static Hosts h;
    return h;
}

}  // namespace native
