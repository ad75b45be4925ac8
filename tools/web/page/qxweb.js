// The payroll office page: one terminal of 80 x 25, connected to a station
// of its own. Text messages from the server are notices (JSON), binary
// messages the station's screen output; what is typed is sent as it is.
'use strict';

(function () {
  const COLUMNS = 80;
  const ROWS = 25;
  const ALL_IN_USE =
    'All 32 stations of the payroll office are in use. Close a payroll tab that is ' +
    'no longer needed, or try again later.';

  // What the page knows of its station, readable by a test driving it.
  const state = { station: 0, terminal: -1, ended: false, notice: '' };
  window.qxweb = state;

  const bar = document.getElementById('station');
  const noticeLine = document.getElementById('notice');
  const form = document.getElementById('password');
  const passwordText = document.getElementById('password-text');
  const passwordAnswer = document.getElementById('password-answer');
  const screen = document.getElementById('screen');

  const term = new Terminal({
    cols: COLUMNS,
    rows: ROWS,
    scrollback: 0,
    cursorBlink: true,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", monospace',
    theme: { background: '#000000', foreground: '#d0d0d0' },
  });
  const fit = new FitAddon.FitAddon();
  term.loadAddon(fit);
  term.open(document.getElementById('terminal'));

  // The screen keeps its 80 x 25 whatever the window's size: the fit
  // add-on measures how many cells would fit, and the font is made the
  // largest at which the whole screen does.
  function fitFont() {
    for (let size = 40; size >= 6; size--) {
      term.options.fontSize = size;
      const room = fit.proposeDimensions();
      if (!room || (room.cols >= COLUMNS && room.rows >= ROWS)) break;
    }
  }
  fitFont();
  window.addEventListener('resize', fitFont);

  // The rows of the terminal as text, for the test.
  state.screenText = function () {
    const buffer = term.buffer.active;
    const lines = [];
    for (let row = 0; row < ROWS; row++) {
      const line = buffer.getLine(row);
      lines.push(line ? line.translateToString(true) : '');
    }
    return lines.join('\n');
  };

  state.size = () => ({ columns: term.cols, rows: term.rows });

  const security = document.getElementById('security');
  if (location.protocol === 'https:') {
    security.textContent = 'Encrypted connection (https).';
    security.className = 'encrypted';
  } else {
    const local = ['127.0.0.1', 'localhost', '[::1]'].includes(location.hostname) ||
      location.hostname.startsWith('127.');
    security.textContent = local
      ? 'This connection is not encrypted (plain http, on this computer).'
      : 'This connection is not encrypted: what is typed here, the password too, ' +
        'can be read on the network.';
    security.className = 'plain';
  }

  function showNotice(text) {
    state.notice = text;
    noticeLine.textContent = text;
    noticeLine.hidden = false;
  }

  let socket = null;
  let typedPassword = null;    // sent when the server asks for it
  let awaitingPassword = false; // the server has asked and waits
  let closingExpected = false; // the server has said why it closes

  function connect() {
    closingExpected = false;
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    socket = new WebSocket(scheme + location.host + '/station');
    socket.binaryType = 'arraybuffer';
    socket.onmessage = (event) => {
      if (typeof event.data !== 'string') {
        term.write(new Uint8Array(event.data));
        return;
      }
      notice(JSON.parse(event.data));
    };
    socket.onclose = () => {
      if (closingExpected) return;
      if (state.station) {
        showNotice('The connection to the payroll office has closed. Reload the page to ' +
                   'start a station again.');
      } else {
        showNotice('The payroll office cannot be reached. Reload the page to try again.');
      }
    };
  }

  function notice(message) {
    switch (message.type) {
      case 'password':
        if (typedPassword !== null) {
          socket.send(typedPassword);
          typedPassword = null;
        } else {
          awaitingPassword = true;
          form.hidden = false;
          passwordText.focus();
        }
        break;
      case 'station':
        form.hidden = true;
        state.station = message.station;
        state.terminal = message.terminal;
        bar.textContent = 'Station ' + message.station + ' (terminal number ' +
          message.terminal + ')';
        fitFont();
        term.focus();
        break;
      case 'full':
        closingExpected = true;
        screen.hidden = true;
        bar.textContent = 'no station';
        showNotice(ALL_IN_USE);
        break;
      case 'refused':
        closingExpected = true;
        if (!form.hidden) {
          passwordAnswer.textContent = message.reason;
          passwordText.select();
        } else {
          showNotice(message.reason);
        }
        bar.textContent = 'no station';
        break;
      case 'ended':
        closingExpected = true;
        state.ended = true;
        bar.textContent = 'Station ' + state.station + ' has ended';
        showNotice('The station has ended. Reload the page to start a new one.');
        break;
    }
  }

  form.addEventListener('submit', (event) => {
    event.preventDefault();
    passwordAnswer.textContent = 'Checking the password\u2026';
    if (awaitingPassword && socket.readyState === WebSocket.OPEN) {
      awaitingPassword = false;
      socket.send(passwordText.value);
      return;
    }
    // The server closes after a wrong password: a new try is a new
    // connection, which sends the password as soon as it is asked for.
    typedPassword = passwordText.value;
    connect();
  });

  const encoder = new TextEncoder();
  term.onData((data) => {
    if (state.station && socket.readyState === WebSocket.OPEN) socket.send(encoder.encode(data));
  });
  term.onBinary((data) => {
    if (!state.station || socket.readyState !== WebSocket.OPEN) return;
    const bytes = new Uint8Array(data.length);
    for (let i = 0; i < data.length; i++) bytes[i] = data.charCodeAt(i) & 0xff;
    socket.send(bytes);
  });

  connect();
})();
