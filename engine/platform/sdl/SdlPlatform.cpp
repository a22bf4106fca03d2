// The SDL2 backend: window, renderer, input and mixer.
