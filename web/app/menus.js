// Menus and dialogs: the message box and the errors shown in it, the
// commands run one at a time from the menus and the tool bars, and the menus'
// opening and closing.

import { $, E, Refusal, State, Title, state } from './engine.js';

// A modal box with the message and the buttons given, [label, value] pairs;
// resolves to the value of the button pressed, or to `escape` when the box
// is closed with Esc.
export function ask(text, buttons, { caption = Title, defaultValue, escape = null } = {}) {
  const dialog = $('message');
  dialog.querySelector('.caption').textContent = caption;
  dialog.querySelector('.text').textContent = text;
  const row = dialog.querySelector('.buttons');
  row.replaceChildren();
  for (const [label, value] of buttons) {
    const button = document.createElement('button');
    button.value = value;
    button.textContent = label;
    row.append(button);
  }
  return new Promise((resolve) => {
    dialog.returnValue = '';
    dialog.addEventListener(
      'close',
      () => resolve(dialog.returnValue === '' ? escape : dialog.returnValue),
      { once: true },
    );
    dialog.showModal();
    const preferred = [...row.children].find((b) => b.value === defaultValue);
    (preferred ?? row.firstChild).focus();
  });
}

function showError(text) {
  return ask(text, [['OK', 'ok']], { defaultValue: 'ok' });
}

// Runs a command; whatever it throws is shown, as the editor shows its errors.
export async function guarded(command) {
  try {
    await command();
    return true;
  } catch (error) {
    if (error?.name === 'AbortError') return false;  // a picker the user closed
    await showError(error instanceof Refusal ? error.message : unexpected(error));
    return false;
  }
}



function unexpected(error) {
  if (error instanceof RangeError || error?.name === 'QuotaExceededError') return 'Недостаточно памяти';
  return error?.message ? String(error.message) : 'Неизвестная ошибка';
}

// The Russian reason of a failed file operation of the browser.
export function browserReason(error) {
  switch (error?.name) {
    case 'NotFoundError': return 'нет такого файла или папки';
    case 'NotReadableError': return 'файл не читается: его изменили, переместили или удалили после выбора';
    case 'NotAllowedError':
    case 'SecurityError': return 'нет доступа';
    case 'QuotaExceededError': return 'на диске нет места';
    case 'NoModificationAllowedError': return 'файл открыт только для чтения';
    case 'InvalidStateError': return 'файл изменился, пока его записывали';
    default: return error?.message ? String(error.message) : 'неизвестная ошибка';
  }
}

export function refuse(verb, name, error) {
  if (error instanceof Refusal) return error;
  return new Refusal(E.fileMessage(verb, name, browserReason(error)));
}

// The commands by name, filled in when the page starts.
export const commands = {};

// One command at a time; a screen reader hears while one is at work.
export let busy = false;
export function setBusy(on) {
  busy = on;
  if (on) document.body.setAttribute('aria-busy', 'true');
  else document.body.removeAttribute('aria-busy');
}

export async function run(name) {
  if (busy || !commands[name]) return;
  const element = document.querySelector(`[data-command="${name}"]`);
  if (element?.disabled) return;
  if (['undo', 'redo'].includes(name) && !(state() & State.Opened)) return;
  setBusy(true);
  // From a menu's item, the focus goes back to the menu's title.
  closeMenus({ focusTitle: document.activeElement?.closest('.menu-items') != null });
  try {
    await guarded(commands[name]);
  } finally {
    setBusy(false);
  }
}

for (const element of document.querySelectorAll('[data-command]')) {
  element.addEventListener('click', () => run(element.dataset.command));
}

// Closes the menu open; with `focusTitle`, its title takes the focus back.
export function closeMenus({ focusTitle = false } = {}) {
  for (const menu of document.querySelectorAll('.menu.open')) {
    menu.classList.remove('open');
    const title = menu.querySelector('.menu-title');
    title.setAttribute('aria-expanded', 'false');
    if (focusTitle) title.focus();
  }
}
export function openMenu(menu) {
  if (menu.classList.contains('open')) return;
  closeMenus();
  menu.classList.add('open');
  menu.querySelector('.menu-title').setAttribute('aria-expanded', 'true');
}
for (const title of document.querySelectorAll('.menu-title')) {
  title.addEventListener('click', (event) => {
    const menu = title.parentElement;
    if (menu.classList.contains('open')) closeMenus();
    else openMenu(menu);
    event.stopPropagation();
  });
  title.addEventListener('mouseenter', () => {
    if (document.querySelector('.menu.open')) openMenu(title.parentElement);
  });
}
document.addEventListener('click', (event) => {
  if (!event.target.closest('.menu')) closeMenus();
});
