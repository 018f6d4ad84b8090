// Runs inside the program's JavaScript before main(): mounts the persistent-data folder on
// IndexedDB and reads it back, so the save store finds its files at start as it does on the desktop.
// The path must match kWebPersistentDataPath (platform/app/WebStorage.h).
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var dir = '/persistent';
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  addRunDependency('gw-persistent');
  FS.syncfs(true, function (err) {
    // Without IndexedDB (some private modes) the game runs, and nothing it saves outlives the page.
    if (err) console.error('persistent data: IndexedDB cannot be read, saves will not last: ' + (err.message || err));
    // Flushes stamp files with times above every copy's (platform/app/WebStorage.cpp), even when this
    // session's clock stands behind an earlier one's.
    var newest = 0;
    (function scan(d) {
      FS.readdir(d).forEach(function (name) {
        if (name === '.' || name === '..') return;
        var st = FS.stat(d + '/' + name);
        if (FS.isDir(st.mode)) scan(d + '/' + name);
        else newest = Math.max(newest, st.mtime.getTime());
      });
    })(dir);
    Module.gwStorageStamp = newest;
    Module.gwStorage = { requested: 0, durable: 0, flushing: false, failures: 0, lastError: '', readable: !err };
    removeRunDependency('gw-persistent');
  });
});

// Tools for the page, its tests and a curious player (the browser console).
Module.gwDebug = (function () {
  var keys = { nLevel: 10, countCoin: 20, speed: 30, difficulty: 40 };
  var floatKeys = { speed: true, difficulty: true };
  function keyOf(name) {
    if (!(name in keys)) throw new Error('no saved key named ' + name);
    return keys[name];
  }
  // Resolves once the flush with this ticket has reached IndexedDB.
  function durable(ticket) {
    return new Promise(function (resolve, reject) {
      function check(s) {
        if (s.durable >= ticket) { window.removeEventListener('gw-storage', onEvent); resolve(ticket); return; }
        if (!s.flushing && s.failures > failuresBefore) {
          window.removeEventListener('gw-storage', onEvent);
          reject(new Error('the save did not reach IndexedDB: ' + s.lastError));
        }
      }
      function onEvent(e) { check(e.detail); }
      var failuresBefore = (Module.gwStorage && Module.gwStorage.failures) || 0;
      window.addEventListener('gw-storage', onEvent);
      if (Module.gwStorage) check(Module.gwStorage);
    });
  }
  return {
    // Stores one value through the game's save store; resolves once it is in IndexedDB.
    save: function (name, value) {
      var k = keyOf(name);
      var ticket = floatKeys[name] ? Module._gw_debug_save_float(k, value) : Module._gw_debug_save_int(k, value | 0);
      if (ticket < 0) return Promise.reject(new Error('the store refused ' + name + ' = ' + value));
      return durable(ticket);
    },
    // Resolves once everything written so far (a save of the game's own, analytics) is in IndexedDB.
    flushed: function () { return durable(Module._gw_storage_requested()); },
    // The value as a fresh store reads it from the folder.
    saved: function (name) { return Module._gw_debug_saved_number(keyOf(name)); },
    // Plays one of the ten haptic kinds (0 selection ... 8 soft impact).
    haptic: function (kind) { Module._gw_debug_haptic(kind | 0); }
  };
})();
