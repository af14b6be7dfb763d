// The app layer: command line, headless runner, desktop window.
