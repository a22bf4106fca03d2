/*
 * Keeps a pointer to the latest constructed Application; destroying an older one leaves it set.
 */
#include "director/Application.h"

namespace eng {
namespace {
Application* instance = nullptr;
}

Application::Application() {
    instance = this;
}

Application::~Application() {
    if (instance == this) instance = nullptr;
}

Application* Application::getInstance() {
    return instance;
}

} // namespace eng
