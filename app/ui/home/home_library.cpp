// What the library destination takes from the home screen.
#include "ui/home/home.h"

#include "data/host/windows_integration.h"

WindowsIntegration& Home::integration() const {
    return services_.integration ? *services_.integration : WindowsIntegration::instance();
}
