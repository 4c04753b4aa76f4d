// What SDL's sound for the browser calls from its own JavaScript, brought into the build
// (emscripten's SDL port would add these itself).
mergeInto(LibraryManager.library, {
  stopline_sdl_audio_needs__deps: ['$autoResumeAudioContext', '$dynCall'],
  stopline_sdl_audio_needs: function () {},
});
