// The headless runner lands here.
