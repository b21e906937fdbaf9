// The patient pages in a real browser: headless Chromium, driven through puppeteer-core, against a
// sanvira-server --demo. A portal link made through the signed-in API opens the portal, yields the
// prescription (a PDF read back with pdftotext) and an appointment request (seen "pendiente"
// through the API); the clinic's booking address books a time that is then gone. Also the
// refusals (no token, a bad token, an unknown clinic, booking switched off), a name holding markup
// shown as text, and the security headers. Phone-sized and desktop-sized screenshots of every page
// go to SHOTS_DIR.
//
// usage: node patient_pages_peer.mjs BASE_URL SHOTS_DIR [CHROMIUM]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import cognito from 'amazon-cognito-identity-js';
import puppeteer from 'puppeteer-core';

const { AuthenticationDetails, CognitoUser, CognitoUserPool } = cognito;

const [baseArg, shots, chromium = '/usr/bin/chromium'] = process.argv.slice(2);
if (!baseArg || !shots) {
  console.error('usage: node patient_pages_peer.mjs BASE_URL SHOTS_DIR [CHROMIUM]');
  process.exit(2);
}
const base = baseArg.replace(/\/+$/, '');
const PHONE = { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const DESKTOP = { width: 1280, height: 860, deviceScaleFactor: 1 };
const CSP = "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; connect-src 'self'; " +
  "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

let passed = 0;
let failed = 0;
async function step(name, fn) {
  try {
    await fn();
    passed += 1;
    console.log(`PASS   ${name}`);
  } catch (err) {
    failed += 1;
    console.log(`FAIL!  ${name}: ${err && err.stack ? err.stack : err}`);
  }
}
function check(condition, what) {
  if (!condition) throw new Error(what);
}

// ---- the signed-in API, as the desktop client uses it -------------------------------------------

const pool = new CognitoUserPool({ UserPoolId: 'us-east-1_SanviraLocal', ClientId: 'sanvira-desktop', endpoint: `${base}/` });
function signIn(email, password) {
  return new Promise((resolve, reject) => {
    const user = new CognitoUser({ Username: email, Pool: pool });
    user.authenticateUser(new AuthenticationDetails({ Username: email, Password: password }), {
      onSuccess: (session) => resolve(session.getIdToken().getJwtToken()),
      onFailure: reject,
    });
  });
}
let idToken = '';
async function staff(method, path, body) {
  const res = await fetch(base + path, {
    method,
    headers: { Authorization: `Bearer ${idToken}`, 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const data = await res.json().catch(() => ({}));
  check(res.status < 400, `${method} ${path} answered ${res.status}: ${JSON.stringify(data)}`);
  return data;
}
const portalLink = async (patientId) => (await staff('POST', '/v1/portal/tokens', { patientId })).url;

// ---- the browser --------------------------------------------------------------------------------

const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: true,
  args: ['--no-sandbox', '--disable-dev-shm-usage', '--disable-gpu', '--no-first-run', '--lang=es-PE'],
  env: { ...process.env, LANG: 'C.UTF-8', LANGUAGE: 'es' }, // a Spanish phone; UTF-8 file names
});

// A page that fails the journey on any script error, policy violation or Referer header sent.
async function open(viewport, url) {
  const page = await browser.newPage();
  await page.emulateTimezone('America/Lima');
  await page.setViewport(viewport);
  page.problems = [];
  page.on('pageerror', (e) => page.problems.push(`script error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error' && !/status of 4\d\d/.test(m.text())) page.problems.push(`console: ${m.text()}`);
  });
  page.on('request', (r) => {
    if (r.headers().referer) page.problems.push(`Referer sent to ${r.url()}`);
    if (!r.url().startsWith(base) && !r.url().startsWith('data:')) page.problems.push(`request to another host: ${r.url()}`);
  });
  await page.goto(url, { waitUntil: 'networkidle0' });
  return page;
}
async function close(page) {
  const storage = await page.evaluate(() => localStorage.length + sessionStorage.length + document.cookie.length);
  check(storage === 0, 'the page stored something in the browser');
  check((await page.cookies()).length === 0, 'the page has cookies');
  check(page.problems.length === 0, page.problems.join('; '));
  await page.close();
}
const shot = (page, name) => page.screenshot({ path: join(shots, `${name}.png`), fullPage: true });
const textOf = (page, selector) => page.$eval(selector, (e) => e.textContent);
const texts = (page, selector) => page.$$eval(selector, (list) => list.map((e) => e.textContent));
const waitText = (page, text) =>
  page.waitForFunction((t) => document.body.innerText.includes(t), { timeout: 10000 }, text);

function isoDay(offset) {
  const lima = new Date(Date.now() - 5 * 3600 * 1000);
  lima.setUTCDate(lima.getUTCDate() + offset);
  return lima.toISOString().slice(0, 10);
}
// Picks the first day from tomorrow on that offers times; answers the day.
async function pickDayWithTimes(page) {
  for (let offset = 1; offset <= 14; offset += 1) {
    const day = isoDay(offset);
    await page.$eval('input[type=date]', (e, v) => {
      e.value = v;
      e.dispatchEvent(new Event('change', { bubbles: true }));
    }, day);
    await page.waitForFunction(() => !document.querySelector('.spinner.inline'), { timeout: 10000 });
    if ((await page.$$('.chip')).length > 0) return day;
  }
  throw new Error('no day with free times in the next two weeks');
}

async function headers(path) {
  const res = await fetch(base + path);
  await res.arrayBuffer();
  return res;
}

// ---- the journeys -------------------------------------------------------------------------------

let patient;
await step('staff signs in and lists the demo patients', async () => {
  idToken = await signIn('demo@sanvira.pe', 'Sanvira2026');
  const { items } = await staff('GET', '/v1/patients');
  check(Array.isArray(items) && items.length > 0, 'no demo patients');
  patient = items[0];
});

await step('the pages and their files carry the security headers and no cookie', async () => {
  for (const path of ['/patient/view?token=abc', '/reservar/clinica-sol']) {
    const res = await headers(path);
    check(res.status === 200, `${path}: ${res.status}`);
    check(res.headers.get('content-type').startsWith('text/html'), `${path}: ${res.headers.get('content-type')}`);
    check(res.headers.get('content-security-policy') === CSP, `${path}: CSP ${res.headers.get('content-security-policy')}`);
    check(res.headers.get('x-content-type-options') === 'nosniff', `${path}: nosniff`);
    check(res.headers.get('referrer-policy') === 'no-referrer', `${path}: referrer policy`);
    check(!res.headers.get('set-cookie'), `${path}: sets a cookie`);
  }
  check((await headers('/patient/view?token=abc')).headers.get('cache-control') === 'no-store', 'portal page is cached');
});

let link;
let portal;
await step('a link made through the signed-in API opens the portal with appointments', async () => {
  link = await portalLink(patient.id);
  check(link.startsWith(`${base}/patient/view?token=`), `link ${link}`);
  portal = await open(PHONE, link);
  await portal.waitForSelector('.band .patient');
  check((await textOf(portal, '.band .patient')) === patient.nombre, 'patient name in the header');
  check((await textOf(portal, '.band .clinic')) === 'Clínica Sol', 'clinic name in the header');
  check((await textOf(portal, '.topbar h1')) === 'Clínica Sol', 'title bar');
  const tabs = await texts(portal, '.tab span');
  check(JSON.stringify(tabs) === '["Citas","Historial","Solicitar"]', `tabs ${tabs}`);
  const cards = await texts(portal, '#panel-citas .appointment .title');
  check(cards.length > 0, 'no appointment cards');
  check(cards.every((t) => /^\d{1,2}\/\d{1,2}\/\d{4} · \d{2}:\d{2}$/.test(t)), `card titles ${cards}`);
  // The agenda's labels, capitalised.
  const labels = ['Pendiente', 'Confirmada', 'En sala de espera', 'En consulta', 'Completada', 'Cancelada', 'No asistió'];
  const chips = await texts(portal, '#panel-citas .chip-status');
  check(chips.every((c) => labels.includes(c)), `chip labels ${chips}`);
  await shot(portal, 'portal-citas-phone');
});

await step('the history shows the consultations and the prescription downloads as a PDF with the name', async () => {
  await portal.click('.tab[aria-controls=panel-historial]');
  await portal.waitForSelector('#panel-historial .card');
  const dates = await texts(portal, '#panel-historial .record-date');
  check(dates.length > 0 && dates.every((d) => /^\d{1,2}\/\d{1,2}\/\d{4} \d{2}:\d{2}$/.test(d)), `dates ${dates}`);
  const labels = await texts(portal, '#panel-historial .block-label');
  check(labels.includes('Diagnóstico'), `labels ${labels}`);
  await shot(portal, 'portal-historial-phone');

  const downloads = mkdtempSync(join(tmpdir(), 'sanvira-receta-'));
  try {
    const cdp = await portal.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await portal.click('#panel-historial .pdf-link');
    let file;
    for (let i = 0; i < 200 && !file; i += 1) {
      await new Promise((r) => setTimeout(r, 50));
      file = readdirSync(downloads).find((f) => f.endsWith('.pdf'));
    }
    check(file, `nothing downloaded: ${readdirSync(downloads).join(', ') || 'empty folder'}`);
    const expected = `receta_${patient.nombre.replace(/\s+/g, '_')}_`;
    check(file.startsWith(expected) && /_\d{8}\.pdf$/.test(file), `file name ${file}`);
    const bytes = readFileSync(join(downloads, file));
    check(bytes.subarray(0, 5).toString() === '%PDF-', 'not a PDF');
    const pdfText = execFileSync('pdftotext', ['-layout', join(downloads, file), '-']).toString();
    check(pdfText.includes('RECETA MÉDICA'), 'no title in the PDF');
    check(pdfText.includes(patient.nombre), 'the patient name is not in the PDF');
  } finally {
    rmSync(downloads, { recursive: true, force: true });
  }
});

// "2026-12-15" as the pages write it: "15/12/2026".
function shortDay(iso) {
  const [y, m, d] = iso.split('-').map(Number);
  return `${d}/${m}/${y}`;
}

await step('an appointment requested on the portal is pendiente through the API', async () => {
  await portal.click('.tab[aria-controls=panel-solicitar]');
  await portal.waitForSelector('#panel-solicitar input[type=date]');
  const limits = await portal.$eval('input[type=date]', (e) => [e.min, e.max]);
  check(limits[0] === isoDay(0), `min ${limits[0]}`);
  check(limits[1] === isoDay(60), `max ${limits[1]}`);
  const day = await pickDayWithTimes(portal);
  const hora = await textOf(portal, '.chip');
  await portal.click('.chip');
  await portal.type('#panel-solicitar input[type=text]', 'Control de presión');
  await shot(portal, 'portal-solicitar-phone');
  await portal.click('#panel-solicitar .button');
  await waitText(portal, 'Cita solicitada. Pendiente de confirmación.');
  await portal.waitForFunction(() => !document.getElementById('panel-citas').hidden);
  const { items } = await staff('GET', `/v1/appointments?from=${day}&to=${day}`);
  const made = items.find((a) => a.pacienteId === patient.id && a.hora === hora && a.fecha === day);
  check(made, `no appointment ${day} ${hora}`);
  check(made.estado === 'pendiente', `estado ${made.estado}`);
  check(made.motivo === 'Control de presión', `motivo ${made.motivo}`);
  await portal.waitForFunction((t) => [...document.querySelectorAll('#panel-citas .title')].some((e) => e.textContent === t),
    { timeout: 10000 }, `${shortDay(day)} · ${hora}`);
  await close(portal);
});

await step('the portal on a desktop-sized window', async () => {
  const page = await open(DESKTOP, link);
  await page.waitForSelector('.band .patient');
  await shot(page, 'portal-citas-desktop');
  await page.click('.tab[aria-controls=panel-historial]');
  await shot(page, 'portal-historial-desktop');
  await close(page);
});

await step('a portal link without a token, or with a bad one, shows the error', async () => {
  let page = await open(PHONE, `${base}/patient/view`);
  await waitText(page, 'Falta el código de acceso. Solicite el enlace a su médico.');
  check((await page.$$('.center .button')).length === 0, 'a retry button without a token');
  await close(page);
  page = await open(PHONE, `${base}/patient/view?token=no-existe`);
  await waitText(page, 'Exception: Enlace no válido. Solicite un nuevo enlace a su médico.');
  check((await textOf(page, '.center .button')) === 'Reintentar', 'no retry button');
  await shot(page, 'portal-error-phone');
  await close(page);
});

await step('a link made by reception opens no history', async () => {
  const ownerToken = idToken;
  try {
    idToken = await signIn('recepcion@sanvira.pe', 'Sanvira2026');
    const page = await open(PHONE, await portalLink(patient.id));
    await page.waitForSelector('.tab');
    const tabs = await texts(page, '.tab span');
    check(JSON.stringify(tabs) === '["Citas","Solicitar"]', `tabs ${tabs}`);
    check((await page.$$('.pdf-link')).length === 0, 'a prescription link without the history');
    await close(page);
  } finally {
    idToken = ownerToken;
  }
});

await step('a name holding markup is shown as text', async () => {
  const nombre = '<script>window.__hit=1</script><img src=x onerror="window.__hit=2"> Ana';
  const created = await staff('POST', '/v1/patients', { nombre, documentType: 'DNI', documentNumber: '', telefono: '' });
  const page = await open(PHONE, await portalLink(created.id));
  await page.waitForSelector('.band .patient');
  check((await textOf(page, '.band .patient')) === nombre, 'the name is not shown as typed');
  check(await page.evaluate(() => window.__hit === undefined), 'the markup ran');
  check(await page.evaluate(() => document.querySelectorAll('#app script, #app img:not(.logo)').length === 0),
    'the markup became elements');
  await close(page);
});

let booking;
await step('the clinic booking address books a time, which is then gone', async () => {
  booking = await open(PHONE, `${base}/reservar/clinica-sol`);
  await booking.waitForSelector('.clinic-name');
  check((await textOf(booking, '.clinic-name')) === 'Clínica Sol', 'clinic name');
  check(/^Horario: \d{2}:\d{2} – \d{2}:\d{2}$/.test(await textOf(booking, '.hours')), 'hours line');
  const steps = await texts(booking, '.step');
  check(steps[0] === '1. Elija la fecha', `steps ${steps}`);
  const day = await pickDayWithTimes(booking);
  const chips = await texts(booking, '.chip');
  const hora = chips[chips.length - 1];
  await booking.click(`.chip:nth-child(${chips.length})`);
  check(JSON.stringify(await texts(booking, '.step')) === '["1. Elija la fecha","2. Elija la hora","3. Sus datos"]',
    'the three steps');
  await booking.click('.form .form .button');
  await waitText(booking, 'Nombre y teléfono son obligatorios');
  const inputs = await booking.$$('.form .form input, .form .form textarea');
  await inputs[0].type('Lucía Fernández Prado');
  await inputs[1].type('987 654 321');
  await inputs[3].type('Dolor de espalda');
  await booking.waitForSelector('#snackbar', { hidden: true });
  await shot(booking, 'booking-form-phone');
  await booking.click('.form .form .button');
  await waitText(booking, '¡Cita solicitada!');
  const when = await textOf(booking, '.when');
  check(when.endsWith(` · ${hora}`), `when ${when}`);
  await shot(booking, 'booking-success-phone');
  const slots = await (await fetch(`${base}/v1/public/booking/clinica-sol/slots?date=${day}`)).json();
  check(!slots.available.includes(hora), `${hora} still offered`);
  const { items } = await staff('GET', `/v1/appointments?from=${day}&to=${day}`);
  const typed = (a) => a.pacienteNombre === 'Lucía Fernández Prado' || a.solicitanteNombre === 'Lucía Fernández Prado';
  check(items.some((a) => a.hora === hora && a.estado === 'pendiente' && typed(a)), 'not in the agenda');
  await close(booking);
  const again = await open(PHONE, `${base}/reservar/clinica-sol`);
  await again.waitForSelector('input[type=date]');
  await again.$eval('input[type=date]', (e, v) => {
    e.value = v;
    e.dispatchEvent(new Event('change', { bubbles: true }));
  }, day);
  await again.waitForFunction(() => !document.querySelector('.spinner.inline'));
  check(!(await texts(again, '.chip')).includes(hora), 'the booked time is offered again');
  await close(again);
});

await step('the booking page on a desktop-sized window', async () => {
  const page = await open(DESKTOP, `${base}/reservar/clinica-sol`);
  await page.waitForSelector('.clinic-name');
  await pickDayWithTimes(page);
  await page.click('.chip');
  await shot(page, 'booking-form-desktop');
  await close(page);
});

await step('an unknown clinic shows the error with a retry', async () => {
  const page = await open(PHONE, `${base}/reservar/no-existe`);
  await waitText(page, 'Exception: Clínica no encontrada');
  check((await textOf(page, '.center .button')) === 'Reintentar', 'no retry button');
  await shot(page, 'booking-error-phone');
  await close(page);
});

await step('with booking switched off the page and the portal say so', async () => {
  await staff('PUT', '/v1/clinic', { onlineBookingEnabled: false });
  try {
    let page = await open(PHONE, `${base}/reservar/clinica-sol`);
    await waitText(page, 'Exception: Esta clínica no tiene reservas online habilitadas');
    await close(page);
    page = await open(PHONE, link);
    await page.waitForSelector('.tab[aria-controls=panel-solicitar]');
    await page.click('.tab[aria-controls=panel-solicitar]');
    await waitText(page, 'La clínica no tiene solicitud de citas online habilitada. Contacte recepción.');
    await close(page);
  } finally {
    await staff('PUT', '/v1/clinic', { onlineBookingEnabled: true });
  }
});

await browser.close();
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
