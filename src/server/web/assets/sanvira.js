// The patient pages in a browser: the portal (/patient/view?token=…) and the public booking page
// (/reservar/<slug>). They speak to the same public /v1 endpoints as the desktop pages and show
// the same texts. Every value from the server is inserted as text (textContent), never as markup;
// nothing is stored in the browser.
'use strict';

  // The agenda's labels and colours for an appointment's status; an unknown code reads as pending.
  const STATUS = {
    pendiente: { label: 'Pendiente', tone: 'pending' },
    confirmada: { label: 'Confirmada', tone: 'confirmed' },
    en_sala: { label: 'En sala de espera', tone: 'with-doctor' },
    en_consulta: { label: 'En consulta', tone: 'with-doctor' },
    completada: { label: 'Completada', tone: 'done' },
    cancelada: { label: 'Cancelada', tone: 'missed' },
    no_asistio: { label: 'No asistió', tone: 'missed' },
  };

(function () {
  const WEEKDAYS = ['domingo', 'lunes', 'martes', 'miércoles', 'jueves', 'viernes', 'sábado'];
  const MONTHS = ['enero', 'febrero', 'marzo', 'abril', 'mayo', 'junio', 'julio', 'agosto', 'septiembre',
    'octubre', 'noviembre', 'diciembre'];
  const DAYS_AHEAD = 60;
  const REFRESH_MS = 30000;
  const MESSAGE_MS = 4000;
  const NETWORK_ERROR = 'No se pudo conectar con el servidor. Revise su conexión a internet.';

  // Material icon outlines (24 × 24), drawn as SVG paths.
  const ICONS = {
    calendar: 'M19 4h-1V2h-2v2H8V2H6v2H5c-1.11 0-2 .9-2 2v14c0 1.1.89 2 2 2h14c1.1 0 2-.9 2-2V6c0-1.1-.9-2-2-2zm0 16H5V10h14v10zm0-12H5V6h14v2zM7 12h5v5H7z',
    medical: 'M20 7h-5V4c0-1.1-.9-2-2-2h-2c-1.1 0-2 .9-2 2v3H4c-1.1 0-2 .9-2 2v11c0 1.1.9 2 2 2h16c1.1 0 2-.9 2-2V9c0-1.1-.9-2-2-2zM11 4h2v5h-2V4zm9 16H4V9h5c0 1.1.9 2 2 2h2c1.1 0 2-.9 2-2h5v11zm-9-4H9v2H7v-2H5v-2h2v-2h2v2h2v2zm2-1.5V13h6v1.5h-6zm0 3V16h4v1.5h-4z',
    add: 'M13 7h-2v4H7v2h4v4h2v-4h4v-2h-4V7zm-1-5C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm0 18c-4.41 0-8-3.59-8-8s3.59-8 8-8 8 3.59 8 8-3.59 8-8 8z',
    refresh: 'M17.65 6.35A7.958 7.958 0 0 0 12 4c-4.42 0-7.99 3.58-7.99 8s3.57 8 7.99 8c3.73 0 6.84-2.55 7.73-6h-2.08A5.99 5.99 0 0 1 12 18c-3.31 0-6-2.69-6-6s2.69-6 6-6c1.66 0 3.14.69 4.22 1.78L13 11h7V4l-2.35 2.35z',
    pdf: 'M20 2H8c-1.1 0-2 .9-2 2v12c0 1.1.9 2 2 2h12c1.1 0 2-.9 2-2V4c0-1.1-.9-2-2-2zm-8.5 7.5c0 .83-.67 1.5-1.5 1.5H9v2H7.5V7H10c.83 0 1.5.67 1.5 1.5v1zm5 2c0 .83-.67 1.5-1.5 1.5h-2.5V7H15c.83 0 1.5.67 1.5 1.5v3zm4-3H19v1h1.5V11H19v2h-1.5V7h3v1.5zM9 9.5h1v-1H9v1zM4 6H2v14c0 1.1.9 2 2 2h14v-2H4V6zm10 5.5h1v-3h-1v3z',
    linkOff: 'M17 7h-4v1.9h4c1.71 0 3.1 1.39 3.1 3.1 0 1.43-.98 2.63-2.31 2.98l1.46 1.46C20.88 15.61 22 13.95 22 12c0-2.76-2.24-5-5-5zm-1 4h-2.19l2 2H16zM2 4.27l3.11 3.11A4.991 4.991 0 0 0 2 12c0 2.76 2.24 5 5 5h4v-1.9H7c-1.71 0-3.1-1.39-3.1-3.1 0-1.59 1.21-2.9 2.76-3.07L8.73 11H8v2h2.73L13 15.27V17h1.73l4.01 4L20 19.74 3.27 3 2 4.27z',
    busy: 'M9.31 17l2.44-2.44L14.19 17l1.06-1.06-2.44-2.44 2.44-2.44-1.06-1.06-2.44 2.44-2.44-2.44-1.06 1.06 2.44 2.44-2.44 2.44L9.31 17zM19 3h-1V1h-2v2H8V1H6v2H5c-1.11 0-1.99.9-1.99 2L3 19a2 2 0 0 0 2 2h14c1.1 0 2-.9 2-2V5c0-1.1-.9-2-2-2zm0 16H5V8h14v11z',
    done: 'M12 2C6.48 2 2 6.48 2 12s4.48 10 10 10 10-4.48 10-10S17.52 2 12 2zm0 18c-4.41 0-8-3.59-8-8s3.59-8 8-8 8 3.59 8 8-3.59 8-8 8zm4.59-12.42L10 14.17l-2.59-2.58L6 13l4 4 8-8z',
  };

  // ---- small helpers -------------------------------------------------------------------------

  function el(tag, className, text) {
    const node = document.createElement(tag);
    if (className) node.className = className;
    if (text !== undefined && text !== null) node.textContent = text;
    return node;
  }

  function icon(name, className) {
    const ns = 'http://www.w3.org/2000/svg';
    const svg = document.createElementNS(ns, 'svg');
    svg.setAttribute('viewBox', '0 0 24 24');
    svg.setAttribute('aria-hidden', 'true');
    svg.setAttribute('class', 'icon' + (className ? ' ' + className : ''));
    const path = document.createElementNS(ns, 'path');
    path.setAttribute('d', ICONS[name]);
    svg.appendChild(path);
    return svg;
  }

  function isObject(value) {
    return value !== null && typeof value === 'object' && !Array.isArray(value);
  }

  function absent(object, key) {
    return !isObject(object) || object[key] === undefined || object[key] === null;
  }

  // The text form of a member: missing and null alike give "".
  function text(object, key) {
    if (absent(object, key)) return '';
    const value = object[key];
    if (typeof value === 'string') return value;
    if (typeof value === 'number' || typeof value === 'boolean') return String(value);
    return JSON.stringify(value);
  }

  // The member's text, or the fall-back when it is missing or blank.
  function orBlank(object, key, fallback) {
    const value = text(object, key);
    return value.trim() === '' ? fallback : value;
  }

  // The first key's text unless it is missing; then the second's.
  function preferring(object, key, fallbackKey) {
    return absent(object, key) ? text(object, fallbackKey) : text(object, key);
  }

  function list(object, key) {
    return isObject(object) && Array.isArray(object[key]) ? object[key] : [];
  }

  function replace(node, ...children) {
    node.replaceChildren(...children);
    return node;
  }

  // ---- dates ---------------------------------------------------------------------------------

  function pad(n) {
    return (n < 10 ? '0' : '') + n;
  }
  function isoDate(day) {
    return day.getFullYear() + '-' + pad(day.getMonth() + 1) + '-' + pad(day.getDate());
  }
  function parseDate(value) {
    const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value || '');
    if (!m) return null;
    const day = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]));
    return isoDate(day) === value ? day : null;
  }
  function today() {
    const now = new Date();
    return new Date(now.getFullYear(), now.getMonth(), now.getDate());
  }
  // Calendar days, so a daylight-saving change can neither drop the last day nor add one.
  function addDays(day, n) {
    return new Date(day.getFullYear(), day.getMonth(), day.getDate() + n);
  }
  // "lunes 3 de junio de 2024"
  function dayText(day) {
    return WEEKDAYS[day.getDay()] + ' ' + day.getDate() + ' de ' + MONTHS[day.getMonth()] + ' de ' + day.getFullYear();
  }
  // "3/6/2024" of "2024-06-03…" as written; other text unchanged.
  function shortDate(value) {
    const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(value);
    return m ? Number(m[3]) + '/' + Number(m[2]) + '/' + Number(m[1]) : value;
  }
  // "lunes 3 junio"
  function dayMonthText(day) {
    return WEEKDAYS[day.getDay()] + ' ' + day.getDate() + ' ' + MONTHS[day.getMonth()];
  }
  // "d/M/y HH:mm" of ISO 8601 text as written: an offset is never applied. Other text unchanged.
  function dateTimeAsWritten(value) {
    const m = /^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::\d{2}(?:\.\d+)?)?)?(?:Z|[+-]\d{2}(?::?\d{2})?)?$/.exec(value);
    if (!m) return value;
    return Number(m[3]) + '/' + Number(m[2]) + '/' + Number(m[1]) + ' ' + (m[4] || '00') + ':' + (m[5] || '00');
  }

  // The days the clinic takes requests on: `diasAtencion` (ISO weekdays) and `diasCerrados`.
  function openDays(info) {
    const weekdays = list(info, 'diasAtencion').filter((d) => Number.isInteger(d) && d >= 1 && d <= 7);
    const closed = new Set(list(info, 'diasCerrados').filter((d) => typeof d === 'string'));
    const every = absent(info, 'diasAtencion');
    return (day) => {
      const iso = day.getDay() === 0 ? 7 : day.getDay();
      return (every || weekdays.includes(iso)) && !closed.has(isoDate(day));
    };
  }

  // ---- the server ----------------------------------------------------------------------------

  // One request to the public endpoints: JSON in, the reply object out. A failure's message is
  // the text the page shows, as the desktop shows it ("Exception: " + the server's error).
  async function api(method, path, body) {
    let res;
    try {
      res = await fetch(path, {
        method,
        headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
        credentials: 'omit',
        cache: 'no-store',
        referrerPolicy: 'no-referrer',
      });
    } catch (e) {
      throw new Error(NETWORK_ERROR);
    }
    const raw = await res.text();
    let data = {};
    if (raw !== '') {
      try {
        data = JSON.parse(raw);
      } catch (e) {
        throw new Error(res.status >= 400 ? 'Exception: Error ' + res.status : 'FormatException: ' + e.message);
      }
    }
    if (res.status < 400) {
      if (!isObject(data)) throw new Error('FormatException: la respuesta no es un objeto');
      return data;
    }
    const message = isObject(data) ? (absent(data, 'error') ? 'Error' : text(data, 'error')) : 'Error ' + res.status;
    throw new Error('Exception: ' + message);
  }

  // ---- shared parts --------------------------------------------------------------------------

  let snackTimer = 0;
  function showMessage(message) {
    let bar = document.getElementById('snackbar');
    if (!bar) {
      bar = el('div', 'snackbar');
      bar.id = 'snackbar';
      bar.setAttribute('role', 'status');
      bar.setAttribute('aria-live', 'polite');
      document.body.appendChild(bar);
    }
    bar.textContent = message;
    bar.hidden = false;
    clearTimeout(snackTimer);
    snackTimer = setTimeout(() => {
      bar.hidden = true;
    }, MESSAGE_MS);
  }

  function hideMessage() {
    const bar = document.getElementById('snackbar');
    if (bar) bar.hidden = true;
  }

  function spinner(className) {
    const s = el('div', 'spinner' + (className ? ' ' + className : ''));
    s.setAttribute('role', 'progressbar');
    s.setAttribute('aria-label', 'Cargando');
    return s;
  }

  function centred(...children) {
    const box = el('div', 'center');
    box.append(...children);
    return box;
  }

  // The clinic's logo: only a picture carried in the answer itself (a data URI); the pages load
  // nothing from another host. Without one, the clinic's initial.
  function logo(info, large, name) {
    const data = text(info, 'logoData');
    if (/^data:image\/(png|jpeg|gif|webp);base64,[A-Za-z0-9+/=\s]+$/.test(data)) {
      const img = el('img', 'logo' + (large ? ' large' : ''));
      img.alt = '';
      img.src = data;
      return img;
    }
    const initial = el('span', 'logo initial' + (large ? ' large' : ''), (name.trim()[0] || 'S').toUpperCase());
    initial.setAttribute('aria-hidden', 'true');
    return initial;
  }

  function button(label, className) {
    const b = el('button', className || 'button', label);
    b.type = 'button';
    return b;
  }

  // A request button's busy look: disabled, a small ring in place of its label.
  function setBusy(b, label, busy) {
    b.disabled = busy;
    if (busy) {
      replace(b, spinner('small'));
      b.setAttribute('aria-label', label);
    } else {
      b.textContent = label;
      b.removeAttribute('aria-label');
    }
  }

  function field(labelText, input) {
    const box = el('div', 'field');
    const id = 'f' + Math.random().toString(36).slice(2);
    input.id = id;
    const label = el('label', null, labelText);
    label.htmlFor = id;
    box.append(label, input);
    return box;
  }

  // The day and time of a request, shared by the portal's form and the public page: a date field
  // from today to 60 days ahead (the clinic's closed days refused), then the offered times as
  // chips. `slots(date)` answers the slots reply; `changed()` runs whenever the choice changes.
  function dayAndTime(options) {
    const first = today();
    const last = addDays(first, DAYS_AHEAD);
    const isOpen = openDays(options.info);
    const state = { day: null, time: null, times: [], loading: false };

    const input = el('input');
    input.type = 'date';
    input.min = isoDate(first);
    input.max = isoDate(last);
    const dateField = field('Seleccionar fecha', input);
    const dayLine = el('div', 'day-text');
    dayLine.hidden = true;
    dateField.appendChild(dayLine);

    const timesBox = el('div', 'times');
    timesBox.hidden = true;
    let query = 0;

    function renderTimes() {
      timesBox.hidden = !state.day;
      const parts = [];
      if (options.timesTitle) parts.push(el('h2', 'step', options.timesTitle));
      if (state.loading) {
        parts.push(spinner('inline'));
      } else if (state.closedNote) {
        parts.push(el('p', 'note', state.closedNote));
      } else if (state.times.length === 0) {
        parts.push(el('p', 'note', options.noTimesText));
      } else {
        const chips = el('div', 'chips');
        chips.setAttribute('role', 'group');
        chips.setAttribute('aria-label', 'Horarios disponibles');
        for (const time of state.times) {
          const chip = button(time, 'chip');
          chip.setAttribute('aria-pressed', String(time === state.time));
          chip.addEventListener('click', () => {
            state.time = time;
            renderTimes();
            options.changed();
          });
          chips.appendChild(chip);
        }
        parts.push(chips);
      }
      replace(timesBox, ...parts);
    }

    async function loadTimes(day) {
      const mine = ++query;
      state.loading = true;
      renderTimes();
      try {
        const reply = await options.slots(isoDate(day));
        state.times = list(reply, 'available').map((t) => (typeof t === 'string' ? t : text({ t }, 't'))).filter((t) => t !== '');
        // Two overlapping picks: the query that finishes last decides.
        if (state.time !== null && !state.times.includes(state.time)) state.time = null;
      } catch (e) {
        showMessage(e.message);
      } finally {
        if (mine === query) state.loading = false;
        renderTimes();
        options.changed();
      }
    }

    input.addEventListener('change', () => {
      const day = parseDate(input.value);
      if (!day) return; // a cleared field changes nothing, as a cancelled picker
      if (day < first || day > last) {
        showMessage('Elija una fecha entre hoy y los próximos ' + DAYS_AHEAD + ' días.');
        input.value = state.day ? isoDate(state.day) : '';
        return;
      }
      state.day = day;
      state.time = null;
      state.times = [];
      state.closedNote = null;
      dayLine.textContent = dayText(day);
      dayLine.hidden = false;
      if (!isOpen(day)) {
        // The server offers nothing on a closed day; say why instead of asking it.
        ++query;
        state.loading = false;
        state.closedNote = 'La clínica no atiende ese día. Elija otra fecha.';
        renderTimes();
        options.changed();
        return;
      }
      options.changed();
      loadTimes(day);
    });

    return { state, dateField, timesBox };
  }

  // ---- the patient portal --------------------------------------------------------------------

  function portalPage(app) {
    const token = new URLSearchParams(location.search).get('token') || '';
    const page = { view: null, error: null, loading: true, lastCount: 0, tab: 'citas', parts: null };

    const title = el('h1', null, 'Portal del paciente');
    const refresh = el('button', 'icon-button');
    refresh.type = 'button';
    refresh.title = 'Actualizar';
    refresh.setAttribute('aria-label', 'Actualizar');
    refresh.appendChild(icon('refresh'));
    refresh.addEventListener('click', () => load(false));
    const bar = el('header', 'topbar');
    bar.append(title, refresh);
    const body = el('main');
    replace(app, bar, body);

    function pageTitle() {
      return page.view ? orBlank(page.view, 'clinicName', 'Portal del paciente') : 'Portal del paciente';
    }

    function render() {
      title.textContent = pageTitle();
      document.title = pageTitle();
      if (page.loading) {
        page.parts = null;
        replace(body, centred(spinner()));
      } else if (page.error !== null) {
        page.parts = null;
        const parts = [icon('linkOff', 'big'), el('p', 'message', page.error)];
        if (token !== '') {
          const retry = button('Reintentar');
          retry.addEventListener('click', () => load(false));
          parts.push(retry);
        }
        replace(body, centred(...parts));
      } else {
        renderContent();
      }
    }

    function tabsOffered() {
      const tabs = [{ key: 'citas', label: 'Citas', icon: 'calendar' }];
      if (!(isObject(page.view) && page.view.historial === false))
        tabs.push({ key: 'historial', label: 'Historial', icon: 'medical' });
      tabs.push({ key: 'solicitar', label: 'Solicitar', icon: 'add' });
      return tabs;
    }

    // The content is built once per shown view and then updated in place, so a silent refresh
    // keeps the request form as the patient left it (focus and typing included).
    function renderContent() {
      if (!page.parts) {
        const band = el('section', 'band');
        const tabs = el('nav', 'tabs');
        tabs.setAttribute('role', 'tablist');
        const panels = { citas: el('section', 'panel'), historial: el('section', 'panel'), solicitar: el('section', 'panel') };
        for (const [key, panel] of Object.entries(panels)) {
          panel.id = 'panel-' + key;
          panel.setAttribute('role', 'tabpanel');
        }
        page.parts = { band, tabs, panels, formFor: null };
        replace(body, band, tabs, panels.citas, panels.historial, panels.solicitar);
      }
      const offered = tabsOffered();
      if (!offered.some((t) => t.key === page.tab)) page.tab = 'citas';
      renderBand();
      renderTabs(offered);
      renderAppointments();
      renderRecords();
      renderRequest();
      for (const [key, panel] of Object.entries(page.parts.panels)) panel.hidden = key !== page.tab;
    }

    function renderBand() {
      const v = page.view;
      const lines = el('div', 'lines');
      lines.append(el('div', 'patient', orBlank(v, 'patientName', 'Paciente')));
      lines.append(el('div', 'clinic', orBlank(v, 'clinicName', 'Sanvira')));
      const doctor = text(v, 'doctorName').trim();
      if (doctor !== '')
        lines.append(el('div', 'doctor', /^(dr\.|dra\.|dr |dra |dr\(a\)\.)/i.test(doctor) ? doctor : 'Dr(a). ' + doctor));
      if (text(v, 'clinicTagline') !== '') lines.append(el('div', 'tagline', text(v, 'clinicTagline')));
      replace(page.parts.band, logo(v, false, orBlank(v, 'clinicName', 'Sanvira')), lines);
    }

    function renderTabs(offered) {
      const buttons = offered.map((t) => {
        const b = el('button', 'tab');
        b.type = 'button';
        b.setAttribute('role', 'tab');
        b.setAttribute('aria-selected', String(t.key === page.tab));
        b.setAttribute('aria-controls', 'panel-' + t.key);
        b.append(icon(t.icon), el('span', null, t.label));
        b.addEventListener('click', () => {
          page.tab = t.key;
          renderContent();
        });
        return b;
      });
      replace(page.parts.tabs, ...buttons);
    }

    // Soonest first by `fecha` then `hora`, as written; those without a date last, as received.
    function sortedAppointments() {
      const items = list(page.view, 'appointments').filter(isObject).map((a, i) => ({ a, i }));
      const dated = (x) => /^\d{4}-\d{2}-\d{2}/.test(text(x.a, 'fecha'));
      items.sort((x, y) => {
        if (dated(x) !== dated(y)) return dated(x) ? -1 : 1;
        if (!dated(x)) return x.i - y.i;
        const kx = text(x.a, 'fecha').slice(0, 10) + ' ' + text(x.a, 'hora');
        const ky = text(y.a, 'fecha').slice(0, 10) + ' ' + text(y.a, 'hora');
        return kx < ky ? -1 : kx > ky ? 1 : x.i - y.i;
      });
      return items.map((x) => x.a);
    }

    function renderAppointments() {
      const panel = page.parts.panels.citas;
      const items = sortedAppointments();
      if (items.length === 0) {
        replace(panel, el('p', 'empty', 'No tiene citas programadas.'));
        return;
      }
      const cards = el('div', 'list');
      for (const a of items) {
        const card = el('article', 'card appointment');
        const badge = el('span', 'badge');
        badge.appendChild(icon('calendar'));
        const fecha = shortDate(text(a, 'fecha'));
        const hora = text(a, 'hora');
        const lines = el('div', 'lines');
        lines.append(el('div', 'title', fecha === '' || hora === '' ? fecha + hora : fecha + ' · ' + hora));
        lines.append(el('div', 'subtitle', text(a, 'motivo')));
        const status = STATUS[text(a, 'estado')] || STATUS.pendiente;
        card.append(badge, lines, el('span', 'chip-status ' + status.tone, status.label));
        cards.appendChild(card);
      }
      replace(panel, cards);
    }

    function renderRecords() {
      const panel = page.parts.panels.historial;
      const items = list(page.view, 'records').filter(isObject);
      if (items.length === 0) {
        replace(panel, el('p', 'empty', 'Aún no hay consultas registradas.'));
        return;
      }
      const cards = el('div', 'list');
      for (const r of items) {
        const card = el('article', 'card');
        const head = el('div', 'record-head');
        head.appendChild(el('span', 'record-date', absent(r, 'fecha') ? '' : dateTimeAsWritten(text(r, 'fecha'))));
        if (preferring(r, 'prescripcion', 'tratamiento') !== '' && text(r, 'id') !== '') {
          const link = el('a', 'pdf-link');
          link.href = '/v1/portal/prescription?token=' + encodeURIComponent(token) + '&recordId=' +
            encodeURIComponent(text(r, 'id'));
          link.rel = 'noreferrer';
          link.append(icon('pdf'), el('span', null, 'Receta PDF'));
          head.appendChild(link);
        }
        card.appendChild(head);
        const secondary = list(r, 'cie10Secundarios').filter(isObject)
          .filter((d) => text(d, 'codigo').trim() !== '')
          .map((d) => (text(d, 'descripcion') === '' ? text(d, 'codigo').trim()
            : text(d, 'codigo').trim() + ' — ' + text(d, 'descripcion')))
          .join('\n');
        const blocks = [['Diagnóstico', preferring(r, 'diagnostico', 'analisis')],
          ['Diagnósticos secundarios', secondary],
          ['Tratamiento', preferring(r, 'tratamiento', 'plan')],
          ['Indicaciones', text(r, 'indicaciones')]];
        for (const [label, value] of blocks) {
          if (value === '') continue;
          const block = el('div', 'block');
          block.append(el('div', 'block-label', label), el('div', 'block-text', value));
          card.appendChild(block);
        }
        cards.appendChild(card);
      }
      replace(panel, cards);
    }

    function renderRequest() {
      const panel = page.parts.panels.solicitar;
      const allowed = !(isObject(page.view) && page.view.onlineBookingEnabled === false);
      if (page.parts.formFor === allowed) return;
      page.parts.formFor = allowed;
      if (!allowed) {
        replace(panel, el('p', 'empty', 'La clínica no tiene solicitud de citas online habilitada. Contacte recepción.'));
        return;
      }
      replace(panel, requestForm());
    }

    // The "Solicitar" form: day, time, reason, send.
    function requestForm() {
      const form = el('div', 'form');
      const reason = el('input');
      reason.type = 'text';
      reason.maxLength = 500;
      reason.autocomplete = 'off';
      const send = button('Enviar solicitud');
      const details = el('div', 'form');
      details.append(field('Motivo', reason), send);
      details.hidden = true;
      let sending = false;
      const choice = dayAndTime({
        info: page.view,
        noTimesText: 'Sin horarios disponibles.',
        slots: (date) => api('GET', '/v1/portal/slots?token=' + encodeURIComponent(token) + '&date=' + date),
        changed: () => {
          details.hidden = !(choice && choice.state.day && choice.state.time);
        },
      });
      send.addEventListener('click', async () => {
        const { day, time } = choice.state;
        if (sending || !day || !time) return;
        sending = true;
        setBusy(send, 'Enviar solicitud', true);
        try {
          const motivo = reason.value.trim() === '' ? 'Consulta' : reason.value.trim();
          await api('POST', '/v1/portal/appointments', { fecha: isoDate(day), hora: time, motivo, token });
          load(true);
          page.tab = 'citas';
          page.parts.formFor = null; // the time is taken: a new request starts afresh
          renderContent();
          showMessage('Cita solicitada. Pendiente de confirmación.');
        } catch (e) {
          showMessage(e.message);
        } finally {
          sending = false;
          setBusy(send, 'Enviar solicitud', false);
        }
      });
      form.append(el('h2', null, 'Solicitar nueva cita'), choice.dateField, choice.timesBox, details);
      return form;
    }

    async function load(silent) {
      if (token === '') {
        page.error = 'Falta el código de acceso. Solicite el enlace a su médico.';
        page.loading = false;
        render();
        return;
      }
      if (!silent) {
        page.loading = true;
        page.error = null;
        render();
      }
      try {
        const reply = await api('GET', '/v1/portal/view?token=' + encodeURIComponent(token));
        const count = list(reply, 'records').length;
        const announce = silent && page.view !== null && page.lastCount < count;
        page.view = reply;
        page.lastCount = count;
        if (announce) showMessage('Historial actualizado con nuevas consultas');
      } catch (e) {
        if (!silent) page.error = e.message;
      } finally {
        if (!silent) page.loading = false;
      }
      if (!page.loading && page.error === null) render();
      else if (!silent) render();
    }

    load(false);
    setInterval(() => load(true), REFRESH_MS);
  }

  // ---- the public booking page ---------------------------------------------------------------

  function bookingPage(app) {
    const segments = location.pathname.split('/');
    let slug = '';
    try {
      slug = decodeURIComponent(segments[2] || '');
    } catch (e) {
      slug = segments[2] || '';
    }
    const base = '/v1/public/booking/' + encodeURIComponent(slug);
    const page = { info: null, error: null, loading: true, booked: false, message: null, when: '' };

    const title = el('h1', null, 'Reservar cita');
    const bar = el('header', 'topbar');
    bar.append(title);
    const body = el('main');
    replace(app, bar, body);

    function pageTitle() {
      return page.info ? orBlank(page.info, 'clinicName', 'Reservar cita') : 'Reservar cita';
    }

    function render() {
      title.textContent = pageTitle();
      document.title = pageTitle();
      if (page.loading) {
        replace(body, centred(spinner()));
      } else if (page.error !== null) {
        const retry = button('Reintentar');
        retry.addEventListener('click', loadClinic);
        replace(body, centred(icon('busy', 'big'), el('p', 'message', page.error), retry));
      } else if (page.booked) {
        hideMessage(); // what the form said is over
        const parts = [icon('done', 'done'), el('h2', null, '¡Cita solicitada!'),
          el('p', 'message', page.message !== null ? page.message : 'La clínica confirmará su reserva.')];
        if (page.when !== '') parts.push(el('p', 'when', page.when));
        replace(body, centred(...parts));
      } else {
        replace(body, formView());
      }
    }

    function formView() {
      const info = page.info;
      const panel = el('section', 'panel');
      const form = el('div', 'form');
      const head = el('div', 'clinic-head');
      const names = el('div');
      names.append(el('div', 'clinic-name', text(info, 'clinicName')));
      if (text(info, 'clinicTagline') !== '') names.append(el('div', 'clinic-tagline', text(info, 'clinicTagline')));
      head.append(logo(info, true, text(info, 'clinicName')), names);
      const hours = isObject(info) && isObject(info.bookingHours) ? info.bookingHours : {};
      const hoursLine = 'Horario: ' + orBlank(hours, 'start', '09:00') + ' – ' + orBlank(hours, 'end', '18:00');

      const nombre = el('input');
      nombre.type = 'text';
      nombre.autocomplete = 'name';
      nombre.maxLength = 200;
      const telefono = el('input');
      telefono.type = 'tel';
      telefono.autocomplete = 'tel';
      telefono.maxLength = 20;
      const dni = el('input');
      dni.type = 'text';
      dni.inputMode = 'numeric';
      dni.maxLength = 12;
      const motivo = el('textarea');
      motivo.rows = 2;
      motivo.maxLength = 500;
      const send = button('Solicitar cita');
      const details = el('div', 'form');
      details.append(el('h2', 'step', '3. Sus datos'), field('Nombre completo *', nombre),
        field('Teléfono / WhatsApp *', telefono), field('DNI (opcional)', dni), field('Motivo de consulta', motivo), send);
      details.hidden = true;

      const choice = dayAndTime({
        info,
        timesTitle: '2. Elija la hora',
        noTimesText: 'No hay horarios disponibles para esta fecha.',
        slots: (date) => api('GET', base + '/slots?date=' + date),
        changed: () => {
          details.hidden = !(choice && choice.state.day && choice.state.time);
        },
      });

      let sending = false;
      send.addEventListener('click', async () => {
        const { day, time } = choice.state;
        if (sending || !day || !time) return;
        if (nombre.value.trim() === '' || telefono.value.trim() === '') {
          showMessage('Nombre y teléfono son obligatorios');
          return;
        }
        sending = true;
        setBusy(send, 'Solicitar cita', true);
        try {
          const reply = await api('POST', base + '/appointments', {
            fecha: isoDate(day),
            hora: time,
            nombre: nombre.value.trim(),
            telefono: telefono.value.trim(),
            documentNumber: dni.value.trim(),
            documentType: 'DNI',
            motivo: motivo.value.trim() === '' ? 'Consulta online' : motivo.value.trim(),
          });
          page.booked = true;
          page.message = text(reply, 'message').trim() === '' ? null : text(reply, 'message');
          page.when = dayMonthText(day) + ' · ' + time;
          render();
        } catch (e) {
          showMessage(e.message);
        } finally {
          sending = false;
          setBusy(send, 'Solicitar cita', false);
        }
      });

      form.append(head, el('div', 'hours', hoursLine), el('h2', 'step', '1. Elija la fecha'), choice.dateField,
        choice.timesBox, details, el('p', 'foot', 'Reserva segura con Sanvira. La clínica confirmará su cita.'));
      panel.appendChild(form);
      return panel;
    }

    async function loadClinic() {
      page.loading = true;
      page.error = null;
      render();
      try {
        // A dot segment would be resolved away by the browser before it reached the server.
        if (slug === '' || slug === '.' || slug === '..') throw new Error('Exception: Clínica no encontrada');
        page.info = await api('GET', base);
      } catch (e) {
        page.error = e.message;
      } finally {
        page.loading = false;
      }
      render();
    }

    loadClinic();
  }

  function start() {
    const app = document.getElementById('app');
    if (document.body.dataset.page === 'portal') portalPage(app);
    else if (document.body.dataset.page === 'booking') bookingPage(app);
  }

  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
  else start();
})();
