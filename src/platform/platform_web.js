// Put in front of the Emscripten glue of the WebAssembly engine: the queue of
// command bytes that platform_web.cpp reads as its standard input, and the
// two ends it talks through.
//   - In a Web Worker: each message is one command line (a string; a missing
//     line feed is added), and each line the engine prints is posted back.
//   - Under Node (the benchmark, scripts): standard input and output.
// The module's main() runs at once and waits for its first command.

var tolvaneIsNode = typeof process === 'object' && typeof process.versions === 'object' &&
                    typeof process.versions.node === 'string';
var tolvaneQueue = [];        // Uint8Arrays of command bytes not yet read
var tolvaneEnded = false;     // no more input will come
var tolvaneWaiting = null;    // wakes the engine while it waits for input
var tolvaneEncoder = new TextEncoder();

function tolvaneWake() {
  var wake = tolvaneWaiting;
  tolvaneWaiting = null;
  if (wake) wake();
}

// Adds bytes of text to the queue; lines are kept whole by the engine's own buffer.
function tolvaneSend(text) {
  if (tolvaneEnded) return;
  tolvaneQueue.push(tolvaneEncoder.encode(text));
  tolvaneWake();
}

function tolvaneEndInput() {
  tolvaneEnded = true;
  tolvaneWake();
}

Module.tolvaneReadQueued = function(buf, room) {
  var copied = 0;
  while (copied < room && tolvaneQueue.length) {
    var head = tolvaneQueue[0];
    var n = Math.min(room - copied, head.length);
    HEAPU8.set(head.subarray(0, n), buf + copied);
    copied += n;
    if (n === head.length) tolvaneQueue.shift();
    else tolvaneQueue[0] = head.subarray(n);
  }
  if (copied === 0 && tolvaneEnded) return -1;
  return copied;
};

Module.tolvaneWaitForInput = function(wakeUp) {
  if (tolvaneQueue.length || tolvaneEnded) {
    setTimeout(wakeUp, 0);
    return;
  }
  tolvaneWaiting = wakeUp;
};

// A MessageChannel yields to the event loop without the 4 ms that nested
// timers are clamped to, so the search can look at its messages often. Node
// delivers a port's messages in one go, its own reads of standard input only
// after them: there setImmediate lets those reads in.
var tolvaneChannel = null;
var tolvaneYieldWake = null;
Module.tolvaneYield = function(wakeUp) {
  if (tolvaneIsNode) {
    setImmediate(wakeUp);
    return;
  }
  if (!tolvaneChannel) {
    tolvaneChannel = new MessageChannel();
    tolvaneChannel.port1.onmessage = function() {
      var wake = tolvaneYieldWake;
      tolvaneYieldWake = null;
      if (wake) wake();
    };
  }
  tolvaneYieldWake = wakeUp;
  tolvaneChannel.port2.postMessage(0);
};

if (tolvaneIsNode) {
  Module.print = function(line) { process.stdout.write(line + '\n'); };
  Module.printErr = function(line) { process.stderr.write(line + '\n'); };
  // The benchmark takes no input; anything else reads standard input.
  if (process.argv.indexOf('bench') < 0) {
    process.stdin.on('data', function(chunk) { tolvaneSend(chunk.toString('utf8')); });
    process.stdin.on('end', tolvaneEndInput);
  } else {
    tolvaneEndInput();
  }
} else if (typeof postMessage === 'function') {
  Module.print = function(line) { postMessage(line); };
  Module.printErr = function(line) { console.warn(line); };
  onmessage = function(event) {
    var text = String(event.data);
    tolvaneSend(text.endsWith('\n') ? text : text + '\n');
  };
}
