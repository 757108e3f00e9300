// Must not compile: a view that reaches a service past the state holders. Built only by the
// test view_with_service_does_not_build, which expects the service's header not to be found
// from the views' layer (the holder's header before it is found).
#include "providers/sale_provider.h"
#include "services/sale_service.h"
